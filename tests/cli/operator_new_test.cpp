// The program's own operator new, built where an allocator library is linked:
// every form must call the new handler and then throw (or, nothrow, return
// null) where memory runs out, never end the process as the library's own
// operator new does.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <new>

namespace {

// More than any allocator gives: it fails at once, without touching memory.
constexpr std::size_t too_many_bytes = std::numeric_limits<std::size_t>::max() / 2;
constexpr auto cache_line = std::align_val_t{64};

int handler_calls = 0;

// Counted, then removed, so that the next failure throws.
void counting_handler() {
    ++handler_calls;
    std::set_new_handler(nullptr);
}

class OperatorNewTest : public ::testing::Test {
protected:
    OperatorNewTest() : original_(std::get_new_handler()) {}
    ~OperatorNewTest() override { std::set_new_handler(original_); }

    static void arm_counting_handler() {
        handler_calls = 0;
        std::set_new_handler(counting_handler);
    }

private:
    std::new_handler original_;
};

TEST_F(OperatorNewTest, EveryThrowingFormCallsTheHandlerThenThrows) {
    using Form = void* (*)();
    const Form forms[] = {
        [] { return ::operator new(too_many_bytes); },
        [] { return ::operator new[](too_many_bytes); },
        [] { return ::operator new(too_many_bytes, cache_line); },
        [] { return ::operator new[](too_many_bytes, cache_line); },
    };
    for (std::size_t form = 0; form < std::size(forms); ++form) {
        arm_counting_handler();
        EXPECT_THROW(forms[form](), std::bad_alloc) << "form " << form;
        EXPECT_EQ(handler_calls, 1) << "form " << form;
    }
}

TEST_F(OperatorNewTest, EveryNothrowFormCallsTheHandlerThenGivesNull) {
    using Form = void* (*)();
    const Form forms[] = {
        [] { return ::operator new(too_many_bytes, std::nothrow); },
        [] { return ::operator new[](too_many_bytes, std::nothrow); },
        [] { return ::operator new(too_many_bytes, cache_line, std::nothrow); },
        [] { return ::operator new[](too_many_bytes, cache_line, std::nothrow); },
    };
    for (std::size_t form = 0; form < std::size(forms); ++form) {
        arm_counting_handler();
        EXPECT_EQ(forms[form](), nullptr) << "form " << form;
        EXPECT_EQ(handler_calls, 1) << "form " << form;
    }
}

// Over-aligned objects come out aligned, and go back through the matching
// delete (a mismatch shows under the allocator's own checks and valgrind).
TEST_F(OperatorNewTest, AlignedFormsAlignAndFree) {
    struct alignas(256) Block {
        char bytes[256];
    };
    for (int round = 0; round < 100; ++round) {
        auto* block = new Block();
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % alignof(Block), 0U);
        delete block;
        auto* blocks = new Block[3];
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(blocks) % alignof(Block), 0U);
        delete[] blocks;
    }
}

}  // namespace

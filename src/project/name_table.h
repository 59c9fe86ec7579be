// A table from names to values, for the lookups by name that a merge makes
// once for each slider or data entry.
#ifndef QUORVEL_PROJECT_NAME_TABLE_H
#define QUORVEL_PROJECT_NAME_TABLE_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

// A hash of `name` for the tables of names here, eight bytes at a time: the
// names of a project are short, and most of a table's work is hashing them.
// Its high bits and its low bits are both mixed.
inline std::size_t hash_of_name(std::string_view name) {
    std::uint64_t hash = 0x9E3779B97F4A7C15ULL ^ name.size();
    std::size_t at = 0;
    for (; at + 8 <= name.size(); at += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, name.data() + at, 8);
        hash = (hash ^ word) * 0xFF51AFD7ED558CCDULL;
        hash ^= hash >> 32U;
    }
    std::uint64_t rest = 0;
    if (at < name.size()) {
        std::memcpy(&rest, name.data() + at, name.size() - at);
    }
    hash = (hash ^ rest) * 0xC4CEB9FE1A85EC53ULL;
    hash ^= hash >> 29U;
    return static_cast<std::size_t>(hash);
}

// Open addressing with linear probing, sized up front for at most
// `most_names` names so that it stays at most half full: a lookup touches one
// or two slots of one array, and nothing is allocated per name. The table
// never grows, so a value stays where it was put. The names are borrowed: the
// strings must outlive the table (those of a document, while it lives).
template <typename Value>
class NameTable {
public:
    // Throws std::length_error where a table of `most_names` names cannot
    // be made: its capacity would not fit in a size_t.
    explicit NameTable(std::size_t most_names) : most_names_(most_names) {
        if (most_names > static_cast<std::size_t>(-1) / 4) {
            throw std::length_error("a name table of more names than memory can hold");
        }
        std::size_t capacity = 2;
        while (capacity < 2 * most_names) {
            capacity *= 2;
        }
        slots_.resize(capacity);
    }

    // Puts `value` in the table for `name`, where the table has no value for
    // it yet. Throws std::length_error for a name beyond `most_names`.
    // @return the value of `name`, and whether it was put there now.
    std::pair<Value*, bool> emplace(std::string_view name, Value value) {
        const std::size_t hash = hash_of_name(name);
        Slot& slot = slot_for(name, hash);
        if (used(slot)) {
            return {&slot.value, false};
        }
        if (names_ == most_names_) {
            throw std::length_error("more names than a name table was made for");
        }
        ++names_;
        slot = Slot{hash, name, std::move(value)};
        return {&slot.value, true};
    }

    // @return the value of `name`, or null.
    [[nodiscard]] Value* find(std::string_view name) {
        Slot& slot = slot_for(name, hash_of_name(name));
        return used(slot) ? &slot.value : nullptr;
    }
    [[nodiscard]] const Value* find(std::string_view name) const {
        const Slot& slot = slots_[index_for(name, hash_of_name(name))];
        return used(slot) ? &slot.value : nullptr;
    }

    // Calls `visit(name, value)` for every name in the table, in no order.
    template <typename Visit>
    void for_each(Visit visit) {
        for (Slot& slot : slots_) {
            if (used(slot)) {
                visit(slot.name, slot.value);
            }
        }
    }

private:
    // A free slot has no name: a name taken from a document points into it,
    // even where it is empty.
    struct Slot {
        std::size_t hash = 0;
        std::string_view name;
        Value value{};
    };

    static bool used(const Slot& slot) { return slot.name.data() != nullptr; }

    // The slot that holds `name`, or the free slot where it belongs.
    Slot& slot_for(std::string_view name, std::size_t hash) {
        return slots_[index_for(name, hash)];
    }
    // The index of that slot.
    [[nodiscard]] std::size_t index_for(std::string_view name, std::size_t hash) const {
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
            const Slot& slot = slots_[at];
            if (!used(slot) || (slot.hash == hash && slot.name == name)) {
                return at;
            }
        }
    }

    std::vector<Slot> slots_;
    std::size_t most_names_;
    std::size_t names_ = 0;
};

#endif  // QUORVEL_PROJECT_NAME_TABLE_H

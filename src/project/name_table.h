// A table from names to values, for the lookups by name that a merge makes
// once for each slider or data entry.
#ifndef QUORVEL_PROJECT_NAME_TABLE_H
#define QUORVEL_PROJECT_NAME_TABLE_H

#include <algorithm>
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

// Asks the processor to bring the memory at `address` into its caches, for
// a read that comes soon; a hint that changes nothing else.
inline void prefetch_for_reading(const void* address) {
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(address);
#else
    (void)address;
#endif
}

// Open addressing with linear probing, sized up front for at most
// `most_names` names so that it stays at most half full: a lookup touches one
// or two slots of one array, and nothing is allocated per name. A slot holds
// 32 bits of its name's hash and the place of its name and value in a second
// array, in the order they were put: eight bytes, so that many slots share a
// cache line, and a lookup of a name that is not there reads no name. The
// table never grows, so a value stays where it was put. The names are
// borrowed: the strings must outlive the table (those of a document, while it
// lives).
template <typename Value>
class NameTable {
public:
    // Throws std::length_error where a table of `most_names` names cannot
    // be made: its capacity would not fit in a size_t, or its places in 32
    // bits.
    explicit NameTable(std::size_t most_names) : most_names_(most_names) {
        if (most_names > std::min<std::size_t>(static_cast<std::size_t>(-1) / 4, 0xFFFFFFFE)) {
            throw std::length_error("a name table of more names than memory can hold");
        }
        std::size_t capacity = 2;
        while (capacity < 2 * most_names) {
            capacity *= 2;
        }
        slots_.resize(capacity);
        entries_.reserve(most_names);
    }

    // Puts `value` in the table for `name`, where the table has no value for
    // it yet; `hash` is hash_of_name(name). Throws std::length_error for a
    // name beyond `most_names`.
    // @return the value of `name`, and whether it was put there now.
    std::pair<Value*, bool> emplace(std::string_view name, std::size_t hash, Value value) {
        Slot& slot = slot_for(name, hash);
        if (used(slot)) {
            return {&entries_[slot.place - 1].value, false};
        }
        if (entries_.size() == most_names_) {
            throw std::length_error("more names than a name table was made for");
        }
        entries_.push_back(Entry{name, std::move(value)});
        slot = Slot{tag_of(hash), static_cast<std::uint32_t>(entries_.size())};
        return {&entries_.back().value, true};
    }

    std::pair<Value*, bool> emplace(std::string_view name, Value value) {
        return emplace(name, hash_of_name(name), std::move(value));
    }

    // @return the value of `name`, whose hash_of_name is `hash`, or null.
    [[nodiscard]] Value* find(std::string_view name, std::size_t hash) {
        const Slot& slot = slot_for(name, hash);
        return used(slot) ? &entries_[slot.place - 1].value : nullptr;
    }

    [[nodiscard]] Value* find(std::string_view name) { return find(name, hash_of_name(name)); }

    [[nodiscard]] const Value* find(std::string_view name) const {
        const Slot& slot = slot_for(name, hash_of_name(name));
        return used(slot) ? &entries_[slot.place - 1].value : nullptr;
    }

    // Brings the slot where a name of hash `hash` is looked up into the
    // caches, so that a lookup made a little later need not wait for it.
    void prefetch(std::size_t hash) const {
        prefetch_for_reading(&slots_[hash & (slots_.size() - 1)]);
    }

    // Calls `visit(name, value)` for every name in the table, in the order
    // they were put.
    template <typename Visit>
    void for_each(Visit visit) {
        for (Entry& entry : entries_) {
            visit(entry.name, entry.value);
        }
    }

private:
    // A free slot has no place: the places count from 1.
    struct Slot {
        std::uint32_t tag = 0;
        std::uint32_t place = 0;
    };
    struct Entry {
        std::string_view name;
        Value value;
    };

    static bool used(const Slot& slot) { return slot.place != 0; }

    // The bits of a hash that the slot keeps: those above the ones that
    // choose the slot in any table that fits in memory.
    static std::uint32_t tag_of(std::size_t hash) {
        return static_cast<std::uint32_t>(static_cast<std::uint64_t>(hash) >> 32U);
    }

    // The slot that holds `name`, or the free slot where it belongs.
    Slot& slot_for(std::string_view name, std::size_t hash) {
        return slots_[index_for(name, hash)];
    }
    [[nodiscard]] const Slot& slot_for(std::string_view name, std::size_t hash) const {
        return slots_[index_for(name, hash)];
    }
    [[nodiscard]] std::size_t index_for(std::string_view name, std::size_t hash) const {
        const std::size_t mask = slots_.size() - 1;
        const std::uint32_t tag = tag_of(hash);
        for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
            const Slot& slot = slots_[at];
            if (!used(slot) || (slot.tag == tag && entries_[slot.place - 1].name == name)) {
                return at;
            }
        }
    }

    std::vector<Slot> slots_;
    std::vector<Entry> entries_;
    std::size_t most_names_;
};

// Calls `visit(at, hash)` for each `at` from 0 to `count` - 1, in order,
// `hash` being hash_of_name(name_at(at)) (0 where name_at gives null), having
// had `table` prefetch the slot of each name a few names before: the lookups
// of a long walk then wait for their slots together, not one by one.
template <typename Table, typename NameAt, typename Visit>
void for_each_name_prefetched(const Table& table, std::size_t count, NameAt name_at, Visit visit) {
    constexpr std::size_t ahead = 8;
    std::size_t hashes[ahead] = {};
    for (std::size_t at = 0; at < count + ahead; ++at) {
        if (at >= ahead) {
            visit(at - ahead, hashes[(at - ahead) % ahead]);
        }
        if (at < count) {
            const char* name = name_at(at);
            const std::size_t hash = name != nullptr ? hash_of_name(name) : 0;
            hashes[at % ahead] = hash;
            if (name != nullptr) {
                table.prefetch(hash);
            }
        }
    }
}

#endif  // QUORVEL_PROJECT_NAME_TABLE_H

// What a walk over a data file tells the one that takes it in (an inspector's form, the check's
// findings): records one after another, each with its fields in file order and the addresses of
// its list, and damage where it occurs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "address/net_address.h"

namespace zumgrade {

// The fields of one record. `name` is the field's name in the record definition.
class FieldSink {
public:
    virtual ~FieldSink() = default;
    // A fixed-width text, all its bytes; the form shows the bytes up to the first NUL.
    virtual void text(std::string_view name, std::span<const std::uint8_t> field) = 0;
    // One number (`isArray` false) or an array of them.
    virtual void numbers(std::string_view name, std::span<const std::int64_t> values, bool isArray) = 0;
    virtual void address(std::string_view name, const NetAddress& address) = 0;
    // A block carried byte for byte.
    virtual void bytes(std::string_view name, std::span<const std::uint8_t> block) = 0;
    // Element `index` of an array of nested records; its fields come until endGroup.
    virtual void beginGroup(std::string_view name, std::size_t index) = 0;
    virtual void endGroup() = 0;
};

struct RecordHeading {
    std::string_view what{};             // "configuration", "item", "area", "node"
    std::size_t number = 0;              // 1 for the first record of its kind in the file
    std::uint64_t offset = 0;            // where the record's image starts in the file
    std::span<const std::uint8_t> tag{}; // areas: the tag field
    const NetAddress* address = nullptr; // nodes: the key
};

// Damage that a walk finds: where it lies, the record it lies in or cuts short (its kind as
// RecordHeading::what names it, and its number from 1; none and 0 for bytes that belong to no
// record), what is wrong, and how many bytes of the file make no whole record or entry there.
struct DamageFound {
    std::uint64_t offset = 0;
    std::string_view record{};
    std::size_t number = 0;
    std::string_view reason{};
    std::uint64_t strayBytes = 0;
};

class DumpSink : public FieldSink {
public:
    virtual void beginRecord(const RecordHeading& heading) = 0;
    // The record's address list; keepSorted tells how the conversion reads it (areas: sorted,
    // the configuration: in stored order), which decides what counts as a repeat.
    virtual void beginList(std::string_view name, int keepSorted) = 0;
    virtual void listEntry(std::uint64_t offset, std::uint8_t marker, const NetAddress& address) = 0;
    virtual void endList() = 0;
    virtual void endRecord() = 0;
    virtual void damage(const DamageFound& found) = 0;
    // The walk is over.
    virtual void endFile() = 0;
};

// A sink that looks at records, lists and damage only: the fields go by unseen.
class FieldlessSink : public DumpSink {
public:
    void text(std::string_view, std::span<const std::uint8_t>) override {}
    void numbers(std::string_view, std::span<const std::int64_t>, bool) override {}
    void address(std::string_view, const NetAddress&) override {}
    void bytes(std::string_view, std::span<const std::uint8_t>) override {}
    void beginGroup(std::string_view, std::size_t) override {}
    void endGroup() override {}
};

}  // namespace zumgrade

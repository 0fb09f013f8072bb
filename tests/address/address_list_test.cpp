/*
 * Checks the address list by fixed cases in which the expected results are written out: which adds
 * are accepted, in what order the entries end up, and where the cursor is left. Two tables drive
 * the larger tests, each row working on a list of its own, so that a failing row does not affect
 * the next. The helpers turn text such as 1:2/3@abc into addresses and lists back into text, with
 * "none" for a cursor that is on no entry. The remaining tests follow one list through a series of
 * calls, where each check depends on the calls before it.
 */
#include "address/address_list.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "address_test_support.h"

namespace zumgrade {
namespace {

using test::addr;
using test::cursorOf;
using test::textsOf;

// Names for the two modes of addressListAdd: 0 puts the entry at the end, 1 looks for its place by
// order.
constexpr int append = 0;
constexpr int sorted = 1;

struct Add {
    const char* address;
    int keepSorted;
};

// One row: the adds in the order they are made, one result per add (1 added, 0 refused), then the
// order and the cursor after the last of them.
struct AddsCase {
    const char* name;
    std::vector<Add> adds;
    std::vector<int> results;
    std::vector<std::string> order;
    std::string cursor;
};

// Two relations are at work. Equality, where a missing domain matches any domain, refuses in both
// modes and leaves the cursor on the match; equal numbers with different domains refuse only in
// sorted mode, and only if the walk reaches them.
TEST(AddressListAdd, KeepsOrderAndRefusesRepeatsByMode)
{
    // In the row that lands in front of its own numbers, 3:1/1@b stops at once at 5:1/1, which is
    // not below it, and goes to the head without meeting 3:1/1@a. Then 4:1/1 passes 3:1/1@b, stops
    // at 5:1/1 and goes between them.
    const AddsCase cases[] = {
        {"append keeps the order of the adds",
         {{"3:1/1", append}, {"1:1/1", append}, {"2:1/1", append}},
         {1, 1, 1}, {"3:1/1", "1:1/1", "2:1/1"}, "none"},
        {"sorted mode orders them",
         {{"3:1/1", sorted}, {"1:1/1", sorted}, {"2:1/1", sorted}},
         {1, 1, 1}, {"1:1/1", "2:1/1", "3:1/1"}, "none"},
        {"a wildcard sorts as -1",
         {{"2:1/1", sorted}, {"2:*", sorted}, {"1:1/1", sorted}},
         {1, 1, 1}, {"1:1/1", "2:-1/-1.-1", "2:1/1"}, "none"},
        {"sorted mode refuses same numbers with another domain",
         {{"1:2/3@xyz", sorted}, {"1:2/3@abc", sorted}},
         {1, 0}, {"1:2/3@xyz"}, "none"},
        {"append mode keeps both domains",
         {{"1:2/3@xyz", append}, {"1:2/3@abc", append}},
         {1, 1}, {"1:2/3@xyz", "1:2/3@abc"}, "none"},
        {"no domain equals the entry with one (sorted)",
         {{"1:2/3@abc", sorted}, {"1:2/3", sorted}},
         {1, 0}, {"1:2/3@abc"}, "1:2/3@abc"},
        {"no domain equals the entry with one (append)",
         {{"1:2/3@abc", append}, {"1:2/3", append}},
         {1, 0}, {"1:2/3@abc"}, "1:2/3@abc"},
        {"an entry without domain refuses every domain",
         {{"1:2/3", append}, {"1:2/3@abc", append}},
         {1, 0}, {"1:2/3"}, "1:2/3"},
        {"a repeat is refused, the cursor on the entry it repeats",
         {{"1:1/1", append}, {"2:2/2", append}, {"1:1/1", append}},
         {1, 1, 0}, {"1:1/1", "2:2/2"}, "1:1/1"},
        {"a sorted add walks an appended list and stops at the first entry not below",
         {{"3:1/1", append}, {"1:1/1", append}, {"2:1/1", sorted}},
         {1, 1, 1}, {"2:1/1", "3:1/1", "1:1/1"}, "none"},
        {"the first entry of an empty list in either mode",
         {{"5:1/1", sorted}, {"1:1/1", append}, {"3:1/1", sorted}},
         {1, 1, 1}, {"3:1/1", "5:1/1", "1:1/1"}, "none"},
        {"a sorted add may land in front of an entry with its numbers",
         {{"5:1/1", append}, {"3:1/1@a", append}, {"3:1/1@b", sorted}, {"4:1/1", sorted}},
         {1, 1, 1, 1}, {"3:1/1@b", "4:1/1", "5:1/1", "3:1/1@a"}, "none"},
        {"a sorted walk that meets the same numbers refuses",
         {{"3:1/1@a", append}, {"1:1/1", append}, {"3:1/1@b", sorted}},
         {1, 1, 0}, {"3:1/1@a", "1:1/1"}, "none"},
    };
    for (const auto& c : cases) {
        AddressList list = newAddressList();
        std::vector<int> results;
        for (const Add& add : c.adds) {
            results.push_back(addressListAdd(list, addr(add.address), add.keepSorted));
        }
        EXPECT_EQ(results, c.results) << c.name;
        // The cursor is compared before the entries are listed, since walking a list with First
        // and Next moves it.
        EXPECT_EQ(cursorOf(list), c.cursor) << c.name;
        EXPECT_EQ(textsOf(list), c.order) << c.name;
    }
}

TEST(AddressListContains, FindsTheEarliestEntryWithTheNumbersInListOrder)
{
    AddressList list = newAddressList();
    addressListAdd(list, addr("5:1/1"), append);
    addressListAdd(list, addr("3:1/1@a"), append);
    addressListAdd(list, addr("3:1/1@b"), sorted);  // goes to the head, before 3:1/1@a
    ASSERT_EQ(textsOf(list), (std::vector<std::string>{"3:1/1@b", "5:1/1", "3:1/1@a"}));

    EXPECT_EQ(addressListContains(list, addr("3:1/1")), 1);
    EXPECT_EQ(cursorOf(list), "3:1/1@b");
    // The head has the same numbers but the domain b, so the search passes it and ends on the
    // third entry.
    EXPECT_EQ(addressListContains(list, addr("3:1/1@a")), 1);
    EXPECT_EQ(cursorOf(list), "3:1/1@a");
    // Neither a nor b matches c, and both entries carry a domain, so the search runs off the end
    // and the cursor is lost.
    EXPECT_EQ(addressListContains(list, addr("3:1/1@c")), 0);
    EXPECT_EQ(cursorOf(list), "none");

    // Removing the earliest hands its place to the next one with the same numbers.
    EXPECT_EQ(addressListRemove(list, addr("3:1/1")), 1);
    // The removed entry was the head, so the cursor goes to the new head and not to the other
    // entry with the same numbers.
    EXPECT_EQ(cursorOf(list), "5:1/1");
    EXPECT_EQ(addressListContains(list, addr("3:1/1")), 1);
    EXPECT_EQ(cursorOf(list), "3:1/1@a");
    // Accepted although 3:1/1@a is in the list: the sorted walk stops at the head 5:1/1, before it
    // could meet the same numbers. The new entry becomes the earliest match.
    EXPECT_EQ(addressListAdd(list, addr("3:1/1@c"), sorted), 1);
    EXPECT_EQ(addressListContains(list, addr("3:1/1")), 1);
    EXPECT_EQ(cursorOf(list), "3:1/1@c");
    EXPECT_EQ(textsOf(list), (std::vector<std::string>{"3:1/1@c", "5:1/1", "3:1/1@a"}));
}

// One row: an action on a freshly filled list, then what it returns, where it leaves the cursor
// and which entries remain.
struct CursorCase {
    const char* name;
    std::function<int(AddressList&)> act;  // pointer results count as 1 (an entry) or 0 (none)
    int result;
    std::string cursor;
    std::vector<std::string> order;
};

// Reduces a returned pointer to 1 or 0, so that the functions giving an entry and those giving a
// number fit one result field.
int found(const NetAddress* result)
{
    return result != nullptr ? 1 : 0;
}

TEST(AddressListCursor, EachOperationLeavesItWhereTheRulesSay)
{
    // Only the middle entry has a domain. That lets a row choose between an equal address (2:2/2),
    // one with the same numbers that is not equal (2:2/2@other), and one equal to an entry without
    // a domain (3:3/3@x).
    const std::vector<std::string> base = {"1:1/1", "2:2/2@fido", "3:3/3"};
    // The actions capture this by reference, so it has to be declared before the table and outlive
    // it.
    NetAddress out;
    const CursorCase cases[] = {
        {"a filled list starts with none", [&](AddressList& l) { return found(addressListCurrent(l, out)); },
         0, "none", base},
        {"First", [&](AddressList& l) { return found(addressListFirst(l, out)); }, 1, "1:1/1", base},
        {"First on an empty list",
         [&](AddressList& l) {
             // A freed list stays usable as an empty one; this row and the one for the only entry
             // go on working with it.
             freeAddressList(l);
             return found(addressListFirst(l, out));
         },
         0, "none", {}},
        {"Next after First",
         [&](AddressList& l) {
             addressListFirst(l, out);
             return found(addressListNext(l, out));
         },
         1, "2:2/2@fido", base},
        {"Next with the cursor none does not start over",
         [&](AddressList& l) { return found(addressListNext(l, out)); }, 0, "none", base},
        {"Next past the last entry, and again",
         [&](AddressList& l) {
             addressListAt(l, 2, out);
             // Index 2 is the last entry, so the first Next falls off the end and the second must
             // not start over: the sum of both is 0.
             const int past = found(addressListNext(l, out));
             return past + found(addressListNext(l, out));
         },
         0, "none", base},
        {"Current does not move",
         [&](AddressList& l) {
             addressListAt(l, 1, out);
             return found(addressListCurrent(l, out));
         },
         1, "2:2/2@fido", base},
        {"Count does not move",
         [&](AddressList& l) {
             addressListAt(l, 2, out);
             return addressListCount(l);
         },
         3, "3:3/3", base},
        {"Contains goes to the match", [&](AddressList& l) { return addressListContains(l, addr("2:2/2")); }, 1,
         "2:2/2@fido", base},
        {"Contains without a match",
         [&](AddressList& l) {
             // The cursor is put on an entry first. A new list already has none, so without this
             // the row could not show that the failed search cleared it. Other rows that expect
             // none begin the same way.
             addressListFirst(l, out);
             return addressListContains(l, addr("2:2/2@other"));
         },
         0, "none", base},
        {"At 0", [&](AddressList& l) { return found(addressListAt(l, 0, out)); }, 1, "1:1/1", base},
        {"At the last", [&](AddressList& l) { return found(addressListAt(l, 2, out)); }, 1, "3:3/3", base},
        {"At the count",
         [&](AddressList& l) {
             addressListFirst(l, out);
             return found(addressListAt(l, 3, out));
         },
         0, "none", base},
        {"At -1",
         [&](AddressList& l) {
             addressListFirst(l, out);
             return found(addressListAt(l, -1, out));
         },
         0, "none", base},
        {"Add that succeeds",
         [&](AddressList& l) {
             addressListFirst(l, out);
             return addressListAdd(l, addr("4:4/4"), append);
         },
         1, "none", {"1:1/1", "2:2/2@fido", "3:3/3", "4:4/4"}},
        {"Add refused by an equal entry", [&](AddressList& l) { return addressListAdd(l, addr("3:3/3@x"), sorted); },
         0, "3:3/3", base},
        {"Add refused by the same numbers in sorted mode",
         [&](AddressList& l) {
             addressListFirst(l, out);
             // The entry 2:2/2@fido is not equal to this address, so the search leaves no cursor;
             // the sorted walk then meets the same numbers and refuses. In the row before, 3:3/3
             // is equal to 3:3/3@x and keeps the cursor.
             return addressListAdd(l, addr("2:2/2@other"), sorted);
         },
         0, "none", base},
        {"Remove the first",
         [&](AddressList& l) { return addressListRemove(l, addr("1:1/1")); }, 1, "2:2/2@fido",
         {"2:2/2@fido", "3:3/3"}},
        {"Remove the last", [&](AddressList& l) { return addressListRemove(l, addr("3:3/3")); }, 1, "2:2/2@fido",
         {"1:1/1", "2:2/2@fido"}},
        {"Remove under addressEqual", [&](AddressList& l) { return addressListRemove(l, addr("2:2/2")); }, 1,
         "1:1/1", {"1:1/1", "3:3/3"}},
        {"Remove without a match",
         [&](AddressList& l) {
             addressListFirst(l, out);
             return addressListRemove(l, addr("2:2/2@other"));
         },
         0, "none", base},
        {"Remove the only entry",
         [&](AddressList& l) {
             freeAddressList(l);
             addressListAdd(l, addr("1:1/1"), sorted);
             return addressListRemove(l, addr("1:1/1"));
         },
         1, "none", {}},
        {"Write",
         [&](AddressList& l) {
             // Writing uses up the cursor: it stands on the first entry before the call and on
             // none after it, while the entries stay as they were.
             addressListFirst(l, out);
             const FilePtr stream(std::tmpfile());
             return writeAddressList(l, stream.get());
         },
         1, "none", base},
        {"Free",
         [&](AddressList& l) {
             addressListFirst(l, out);
             freeAddressList(l);
             return addressListCount(l);
         },
         0, "none", {}},
    };
    for (const auto& c : cases) {
        AddressList list = newAddressList();
        for (const std::string& text : base) {
            // Appending keeps the order of base, and since no add is refused the cursor is on none
            // when the action starts.
            addressListAdd(list, addr(text), append);
        }
        // The action has to run first: the two checks below look at the state it leaves behind.
        EXPECT_EQ(c.act(list), c.result) << c.name;
        EXPECT_EQ(cursorOf(list), c.cursor) << c.name;
        EXPECT_EQ(textsOf(list), c.order) << c.name;
    }
}

TEST(AddressListAt, CopiesTheEntryOut)
{
    AddressList list = newAddressList();
    for (const char* text : {"1:1/1", "2:2/2", "3:3/3", "4:4/4", "5:5/5"}) {
        addressListAdd(list, addr(text), sorted);
    }
    NetAddress out{};
    for (int n = 0; n < 5; ++n) {
        // The result is the caller's own object and not an address inside the list, so the next
        // call with the same object overwrites it.
        ASSERT_EQ(addressListAt(list, n, out), &out);
        // The zones count from 1 and the positions from 0: position 2 holds 3:3/3.
        EXPECT_EQ(out.zone, n + 1);
    }
}

TEST(AddressListMove, TakesEntriesAndCursorAndLeavesAnEmptyList)
{
    AddressList source = newAddressList();
    addressListAdd(source, addr("1:1/1"), sorted);
    addressListAdd(source, addr("2:2/2"), sorted);
    NetAddress out;
    // The cursor is placed on the second entry so that a move that reset it, or sent it to the
    // first, would be noticed.
    addressListAt(source, 1, out);

    AddressList target = std::move(source);
    EXPECT_EQ(cursorOf(target), "2:2/2");
    EXPECT_EQ(addressListCount(source), 0);  // NOLINT(bugprone-use-after-move): defined to be empty
    EXPECT_EQ(cursorOf(source), "none");

    AddressList other = newAddressList();
    addressListAdd(other, addr("9:9/9"), sorted);
    // The target of this assignment already holds 9:9/9, which must be gone afterwards and not be
    // merged with the entries moved in.
    other = std::move(target);
    EXPECT_EQ(cursorOf(other), "2:2/2");
    EXPECT_EQ(addressListContains(other, addr("1:1/1")), 1);
    EXPECT_EQ(addressListContains(other, addr("9:9/9")), 0);
    // A list that was moved from takes new entries like a new one, and holds nothing but them.
    EXPECT_EQ(addressListAdd(source, addr("3:3/3"), sorted), 1);
    EXPECT_EQ(textsOf(source), (std::vector<std::string>{"3:3/3"}));
}

}  // namespace
}  // namespace zumgrade

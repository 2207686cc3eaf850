// BXArray: growth, removal, copies, pointer and named-record operations, class elements.
#include "base/util/array.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each element equals its own index, so a lost, shifted or repeated element shows up in a later
// comparison. With capacity 0 Reserve is not called: Numbers(3) gets its storage from the first
// Push, and Numbers(0) has none at all.
BXArray<int> Numbers(int count, int capacity = 0) {
    BXArray<int> numbers;
    if (capacity) numbers.Reserve(capacity);
    for (int i = 0; i < count; ++i) numbers.Push(i);
    return numbers;
}

// The count is checked with ASSERT, which returns from this helper before the loop can index past
// the end; the calling test itself carries on.
void ExpectNumbers(const BXArray<int>& numbers, std::initializer_list<int> expected) {
    ASSERT_EQ(numbers.Count(), static_cast<int>(expected.size()));
    int i = 0;
    // The subscript has already advanced i when the message is built, hence i - 1.
    for (int value : expected) EXPECT_EQ(numbers[i++], value) << "index " << i - 1;
}

TEST(Array, CapacityGrowsFrom32ByDoubling) {
    struct Step {
        int pushes;
        int capacity;
    };
    // The push counts must ascend, because pushed carries over from step to step. Growth happens
    // on the push that finds the array full: the 32nd still fits in 32, the 33rd moves to 64, the
    // 65th to 128.
    const Step steps[] = {{1, 32}, {32, 32}, {33, 64}, {64, 64}, {65, 128}, {129, 256}};
    BXArray<int> numbers;
    EXPECT_EQ(numbers.Capacity(), 0);
    int pushed = 0;
    for (const Step& step : steps) {
        while (pushed < step.pushes) numbers.Push(pushed++);
        EXPECT_EQ(numbers.Capacity(), step.capacity) << "after " << step.pushes << " pushes";
    }
    // By now 129 elements have been through three moves to larger storage, and each must have kept
    // its place.
    for (int i = 0; i < pushed; ++i) ASSERT_EQ(numbers[i], i);
}

TEST(Array, ReserveTrimsAndACapacityOfOneGrowsToEight) {
    struct Case {
        int count;
        int reserve;
        int capacity_after_reserve;
        int capacity_after_push;
    };
    // Reserve can lower the capacity as well as raise it, but the count is its floor: with 5
    // elements, Reserve(2) gives 5. The next Push finds the array full and doubles to 10, except
    // that a capacity of one goes to 8 instead of 2.
    const Case cases[] = {
        {1, 1, 1, 8},     // trimmed to one element
        {5, 5, 5, 10},    // trimmed to the elements in use
        {5, 2, 5, 10},    // never below the count
        {0, 0, 0, 1},     // storage of no slots, then 1 ...
        {3, 100, 100, 100},
        {3, 32, 32, 32},  // the capacity already: unchanged
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " elements, Reserve(" << c.reserve << ")");
        // Starting from 32 slots gives the smaller requests something to trim.
        BXArray<int> numbers = Numbers(c.count, 32);
        numbers.Reserve(c.reserve);
        EXPECT_EQ(numbers.Capacity(), c.capacity_after_reserve);
        // The pushed value equals its index, so the check below can run up to and including
        // c.count.
        numbers.Push(c.count);
        EXPECT_EQ(numbers.Capacity(), c.capacity_after_push);
        for (int i = 0; i <= c.count; ++i) EXPECT_EQ(numbers[i], i);
    }
    // Capacity 0 alone does not tell what the next Push allocates: an array that never had storage
    // starts at 32, while one trimmed by Reserve(0) goes to 1 and then 8.
    BXArray<int> one = Numbers(0, 32);
    one.Reserve(0);
    one.Push(0);
    one.Push(1);
    EXPECT_EQ(one.Capacity(), 8);  // ... then 8
}

TEST(Array, PushingItsOwnElementWhenFull) {
    BXArray<int> numbers = Numbers(32);
    ASSERT_EQ(numbers.Capacity(), numbers.Count());
    // The argument lives in the very storage that this Push replaces, so its value has to be taken
    // before the old slots go away.
    numbers.Push(numbers[5]);
    EXPECT_EQ(numbers.Capacity(), 64);
    EXPECT_EQ(numbers[32], 5);

    BXArray<BXString> names;
    for (int i = 0; i < 32; ++i) names.Push(BXString::FromFormat("name%d", i));
    names.Push(names[0]);
    EXPECT_STREQ(names[32].text, "name0");
    // Different addresses prove that the new element has its own text and does not share the
    // buffer of names[0].
    EXPECT_NE(names[32].text, names[0].text);

    // Inserting at 1 shifts the later elements up by one, so slot 31 then holds "name30". The
    // value must be secured before the shift, or the wrong name would be inserted.
    names.InsertAt(1, names[31]);  // 33 of 64: no growth
    EXPECT_STREQ(names[1].text, "name31");
    EXPECT_STREQ(names[2].text, "name1");

    BXArray<BXString> full;
    for (int i = 0; i < 32; ++i) full.Push(BXString::FromFormat("n%d", i));
    full.InsertAt(0, full[31]);  // grows while the element lives in the old storage
    EXPECT_EQ(full.Count(), 33);
    EXPECT_STREQ(full[0].text, "n31");
    EXPECT_STREQ(full[1].text, "n0");
    EXPECT_STREQ(full[32].text, "n31");
}

TEST(Array, RemovalShiftsAndNeverShrinks) {
    struct Case {
        const char* operation;
        std::initializer_list<int> expected;
    };
    const Case cases[] = {
        {"RemoveAt(0)", {1, 2}},
        {"RemoveFirst", {1, 2}},
        {"RemoveAt(1)", {0, 2}},
        {"RemoveAt(2)", {0, 1}},
        {"Pop", {0, 1}},
        {"InsertAt(0)", {9, 0, 1, 2}},
        {"InsertAt(1)", {0, 9, 1, 2}},
        {"InsertAt(3)", {0, 1, 2, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operation);
        BXArray<int> numbers = Numbers(3);
        // As a std::string, == compares the characters; two const char pointers would compare
        // addresses.
        const std::string op = c.operation;
        if (op == "RemoveAt(0)") numbers.RemoveAt(0);
        if (op == "RemoveFirst") numbers.RemoveFirst();
        if (op == "RemoveAt(1)") numbers.RemoveAt(1);
        if (op == "RemoveAt(2)") numbers.RemoveAt(2);
        if (op == "Pop") numbers.Pop();
        // rfind with position 0 is a prefix test. "InsertAt(" has nine characters, so op[9] is the
        // digit: '3' - '0' gives index 3, which equals the count and therefore appends.
        if (op.rfind("InsertAt(", 0) == 0) numbers.InsertAt(op[9] - '0', 9);
        ExpectNumbers(numbers, c.expected);
        EXPECT_EQ(numbers.Capacity(), 32);
    }
}

TEST(Array, RemovingFromAnEmptyArrayChangesNothing) {
    // Both kinds of empty array are tried: one without storage and one with 32 unused slots. A
    // removal that lowered the count unchecked would leave it at -1.
    for (int capacity : {0, 32}) {
        BXArray<int> empty = Numbers(0, capacity);
        empty.RemoveAt(0);
        empty.Pop();
        empty.RemoveFirst();
        EXPECT_EQ(empty.Count(), 0);
        EXPECT_EQ(empty.Capacity(), capacity);
    }
}

TEST(Array, AutoShrinkHalvesAtAQuarter) {
    struct Step {
        int count;
        int capacity;
    };
    // From 9 of 32 down to 0, one Pop at a time.
    const Step steps[] = {{8, 16}, {7, 16}, {4, 8}, {3, 8}, {2, 4}, {1, 2}, {0, 2}};
    BXArray<int> numbers = Numbers(9);
    // Shrinking is off until asked for. Once on, a Pop that brings the count to a quarter of the
    // capacity halves it: 8 of 32 gives 16, then 7 stays until 4 of 16 gives 8. At 0 of 2 nothing
    // more is released.
    numbers.SetAutoShrink(true);
    for (const Step& step : steps) {
        while (numbers.Count() > step.count) numbers.Pop();
        EXPECT_EQ(numbers.Capacity(), step.capacity) << "at count " << step.count;
        for (int i = 0; i < numbers.Count(); ++i) EXPECT_EQ(numbers[i], i);
    }
}

TEST(Array, AssignmentNeverReducesTheCapacity) {
    struct Case {
        int source_capacity;
        int target_capacity;
        int expected_capacity;
    };
    // The result is the larger of the two capacities. The source's capacity counts, not its
    // elements: 5 elements in 64 slots still raise a target of 32 to 64.
    const Case cases[] = {{64, 32, 64}, {32, 64, 64}, {0, 32, 32}, {32, 0, 32}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.source_capacity << " into " << c.target_capacity);
        // A source meant to have no capacity must also stay empty, since a single Push would give
        // it 32 slots.
        const BXArray<int> source = Numbers(c.source_capacity ? 5 : 0, c.source_capacity);
        BXArray<int> target = Numbers(c.target_capacity ? 20 : 0, c.target_capacity);
        target = source;
        EXPECT_EQ(target.Capacity(), c.expected_capacity);
        ASSERT_EQ(target.Count(), source.Count());
        for (int i = 0; i < source.Count(); ++i) EXPECT_EQ(target[i], i);
    }
    BXArray<int> self = Numbers(3);
    // Source and target are the same object here, so an assignment that dropped the old elements
    // before copying would lose them.
    self = *&self;
    ExpectNumbers(self, {0, 1, 2});
    const BXArray<int> copy(self);
    EXPECT_EQ(copy.Capacity(), 32);
    ExpectNumbers(copy, {0, 1, 2});
}

TEST(Array, PointerArraysDeleteOnlyWhenAsked) {
    int* a = new int(1);
    int* b = new int(2);
    int* c = new int(3);
    BXArray<int*> pointers;
    for (int* p : {a, b, c}) pointers.Push(p);
    // RemoveAt and Remove only take the pointer out of the array; DeleteAt and DeleteAll also
    // delete what it points to. Whoever removes a pointer is left to free it.
    pointers.RemoveAt(0);
    EXPECT_EQ(pointers.Count(), 2);
    EXPECT_EQ(pointers[0], b);
    EXPECT_EQ(pointers[1], c);
    EXPECT_FALSE(pointers.Contains(a));
    EXPECT_TRUE(pointers.Contains(c));
    EXPECT_TRUE(pointers.Remove(c));
    EXPECT_FALSE(pointers.Remove(c));
    delete a;  // removed, not deleted: still ours
    delete c;

    pointers.Push(nullptr);
    pointers.Push(new int(4));
    pointers.DeleteAt(0);  // b
    EXPECT_EQ(pointers[0], nullptr);
    EXPECT_EQ(*pointers[1], 4);
    // The slots are kept for reuse, unlike DeleteAllAndFree, which brings the capacity to 0.
    pointers.DeleteAll();  // a null pointee is skipped
    EXPECT_EQ(pointers.Count(), 0);
    EXPECT_EQ(pointers.Capacity(), 32);
}

TEST(Array, NamedRecords) {
    BXArray<BXNamedValue*> records;
    // The result points at the value inside the record. The array stores pointers to records, so
    // adding more records does not move this value and first stays valid until its record is
    // deleted.
    int32_t* first = records.FindOrAddByName("speed");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(*first, 0);
    *first = 12;
    EXPECT_EQ(records.FindOrAddByName("speed"), first);
    EXPECT_EQ(*records.FindOrAddByName("other"), 0);
    EXPECT_EQ(records.Count(), 2);

    // A null name never matches, so it adds a record each time.
    int32_t* unnamed = records.FindOrAddByName(nullptr);
    EXPECT_NE(records.FindOrAddByName(nullptr), unnamed);
    EXPECT_EQ(records.Count(), 4);
    EXPECT_EQ(records[2]->name.text, nullptr);

    struct Case {
        const char* name;
        bool present;
    };
    // The match is exact and case-sensitive. The empty name does not match the two records whose
    // name is null, and neither does a null name.
    const Case cases[] = {{"speed", true}, {"other", true}, {"Speed", false}, {"", false}, {nullptr, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(records.ContainsName(c.name), c.present);
        BXNamedValue* found = records.FindByName(c.name);
        EXPECT_EQ(found != nullptr, c.present);
        if (found) {
            EXPECT_STREQ(found->name.text, c.name);
        }
    }
    EXPECT_EQ(records.FindByName("speed")->value, 12);

    records.DeleteAllAndFree();
    EXPECT_EQ(records.Count(), 0);
    EXPECT_EQ(records.Capacity(), 0);
    EXPECT_EQ(*records.FindOrAddByName("again"), 0);  // usable afterwards
    records.DeleteAllAndFree();
}

TEST(Array, StringElementsAreCopiedDeeply) {
    BXArray<BXString> names;
    const char* const texts[] = {"a", "b", nullptr, "d"};
    for (const char* name : texts) names.Push(BXString(name));
    BXArray<BXString> copy(names);
    // Changing the copy must leave names alone, and a null text must stay null in the copy instead
    // of turning into an empty one.
    copy[0].Set("changed");
    EXPECT_STREQ(names[0].text, "a");
    EXPECT_NE(copy[1].text, names[1].text);
    EXPECT_EQ(copy[2].text, nullptr);

    names.RemoveAt(1);
    EXPECT_STREQ(names[0].text, "a");
    EXPECT_EQ(names[1].text, nullptr);
    EXPECT_STREQ(names[2].text, "d");
    names.Pop();
    names.Push(BXString("e"));  // overwrites a slot still holding a removed value
    EXPECT_STREQ(names[2].text, "e");
}

TEST(Array, ArraysOfArrays) {
    BXArray<BXArray<BXString>> lists;
    // List i holds i % 3 + 1 strings, so list 5 has three. Forty lists pass the 32-slot limit, so
    // whole inner arrays are also moved by a growth.
    for (int i = 0; i < 40; ++i) {
        BXArray<BXString> list;
        for (int j = 0; j <= i % 3; ++j) list.Push(BXString::FromFormat("%d.%d", i, j));
        lists.Push(list);
    }
    lists.Push(lists[0]);  // at 41 of 64
    BXArray<BXArray<BXString>> copy;
    // The copy has to be deep at both levels: the inner arrays and the strings in them. The next
    // two lines change one of each in copy[5], and lists[5] must still show "5.0" and three
    // elements.
    copy = lists;
    copy[5][0].Set("changed");
    copy[5].Push(BXString("extra"));
    EXPECT_STREQ(lists[5][0].text, "5.0");
    EXPECT_EQ(lists[5].Count(), 3);
    EXPECT_EQ(copy[5].Count(), 4);
    EXPECT_STREQ(copy[40][0].text, "0.0");
    EXPECT_STREQ(lists[39][0].text, "39.0");
    lists.RemoveAt(0);
    // The former list 1 is now first; it has 1 % 3 + 1 = 2 strings, so index 1 exists.
    EXPECT_STREQ(lists[0][1].text, "1.1");
}

}  // namespace

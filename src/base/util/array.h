// BXArray: the engine's growable array, used for every list, queue and stack.
//
// Rules:
// - The storage is made with new[]: class elements are default-constructed in every slot and
//   placed by copy assignment; slots past Count() keep values no longer in use until they are
//   overwritten or the storage is released. Elements are copied, never moved.
// - The first push reserves 32 slots; growth doubles (a capacity of 1 grows to 8). Removals
//   never shrink the storage unless auto-shrink is switched on; only Reserve trims it.
// - Push and InsertAt accept an element of the array itself, also when the storage grows.
// - Indices are not checked: callers keep them in range.
// - A pointer array does not own its pointees; only DeleteAt, DeleteAll and DeleteAllAndFree
//   release them.
// - No locking: the owner of a shared array guards it.
#pragma once

#include <cstdint>
#include <functional>
#include <type_traits>

#include "base/util/strings.h"

// The pointee of a named-record pointer array.
struct BXNamedValue {
    BXString name;
    int32_t value = 0;
};

template <typename T>
class BXArray {
public:
    BXArray() = default;
    BXArray(const BXArray& other) { *this = other; }
    ~BXArray() { delete[] items_; }

    BXArray& operator=(const BXArray& other) {
        if (this == &other) return *this;
        if (capacity_ < other.capacity_) {
            delete[] items_;
            items_ = new T[other.capacity_];
            capacity_ = other.capacity_;
        }
        count_ = other.count_;
        for (int i = 0; i < count_; ++i) items_[i] = other.items_[i];
        return *this;
    }

    int Count() const { return count_; }
    int Capacity() const { return capacity_; }
    T& operator[](int index) { return items_[index]; }
    const T& operator[](int index) const { return items_[index]; }
    T* Data() { return items_; }
    void SetAutoShrink(bool on) { auto_shrink_ = on; }

    void Push(const T& element) {
        if (count_ + 1 <= capacity_) {
            items_[count_++] = element;
            return;
        }
        T* old = Grow();
        items_[count_++] = element;  // element may live in the old storage
        delete[] old;
    }

    // Moves the elements into storage of the next size and hands back the old storage,
    // which the caller releases once the new element is stored.
    T* Grow() {
        if (!items_) {
            Reserve(32);
            return nullptr;
        }
        int wanted = count_ == 1 ? 8 : (2 * capacity_ > count_ + 1 ? 2 * capacity_ : count_ + 1);
        return Replace(wanted);
    }

    void Reserve(int n) {
        if (n == capacity_) return;
        delete[] Replace(n > count_ ? n : count_);
    }

    void RemoveAt(int index) {
        if (count_ == 0) return;
        for (int i = index; i + 1 < count_; ++i) items_[i] = items_[i + 1];
        --count_;
        ShrinkIfWanted();
    }
    void RemoveFirst() { RemoveAt(0); }

    // Makes room at index by shifting the later elements up.
    void InsertAt(int index, const T& element) {
        if (count_ + 1 > capacity_) {
            T* old = Grow();  // element may live in the old storage: released last
            Place(index, element);
            delete[] old;
        } else if (Holds(&element)) {
            T copy = element;  // the shift would overwrite it
            Place(index, copy);
        } else {
            Place(index, element);
        }
    }

    void Pop() {
        if (count_ == 0) return;
        --count_;
        ShrinkIfWanted();
    }

    void Clear() { count_ = 0; }

    // Pointer arrays.
    bool Contains(T value) const {
        for (int i = 0; i < count_; ++i)
            if (items_[i] == value) return true;
        return false;
    }
    bool Remove(T value) {
        for (int i = 0; i < count_; ++i) {
            if (items_[i] == value) {
                RemoveAt(i);
                return true;
            }
        }
        return false;
    }
    void DeleteAt(int index) {
        delete items_[index];
        RemoveAt(index);
    }
    void DeleteAll() {
        for (int i = 0; i < count_; ++i) delete items_[i];
        count_ = 0;
    }

    // Pointer arrays of named records (BXNamedValue* or records shaped like it).
    int32_t* FindOrAddByName(const char* name) {
        if (auto* record = FindByName(name)) return &record->value;
        auto* record = new std::remove_pointer_t<T>();
        record->name.Set(name);
        record->value = 0;
        Push(record);
        return &record->value;
    }
    bool ContainsName(const char* name) const { return FindByName(name) != nullptr; }
    std::remove_pointer_t<T>* FindByName(const char* name) const {
        if (!name) return nullptr;
        for (int i = 0; i < count_; ++i)
            if (items_[i] && BXI_IsSameString(items_[i]->name.text, name)) return items_[i];
        return nullptr;
    }
    void DeleteAllAndFree() {
        DeleteAll();
        delete[] items_;
        items_ = nullptr;
        capacity_ = 0;
    }

private:
    bool Holds(const T* element) const {
        return std::less_equal<const T*>()(items_, element) && std::less<const T*>()(element, items_ + count_);
    }

    void Place(int index, const T& element) {
        for (int i = count_; i > index; --i) items_[i] = items_[i - 1];
        items_[index] = element;
        ++count_;
    }

    T* Replace(int capacity) {
        T* old = items_;
        items_ = new T[capacity];
        for (int i = 0; i < count_; ++i) items_[i] = old[i];
        capacity_ = capacity;
        return old;
    }

    void ShrinkIfWanted() {
        if (auto_shrink_ && items_ && count_ >= 1 && count_ <= capacity_ / 4) Reserve(capacity_ / 2);
    }

    T* items_ = nullptr;
    int32_t count_ = 0;
    int32_t capacity_ = 0;
    bool auto_shrink_ = false;
};

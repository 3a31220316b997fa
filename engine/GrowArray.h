// GrowArray: the program's growable array of values.
//
// Layout {theArray, numThings, maxThings}; an empty array is all zero. A push into a full array
// allocates 2 elements when the array has no storage, else doubles the capacity, copying the old
// elements one by one with element assignment. Arrays never shrink; removing elements only lowers
// numThings. A copy holds exactly numThings elements with maxThings equal to numThings.
#pragma once

#include <cstddef>
#include <new>

template <class T>
struct GrowArray {
    T* theArray = nullptr;  // storage from array new; null when the array never held anything
    int numThings = 0;      // elements in use
    int maxThings = 0;      // capacity of theArray

    constexpr GrowArray() = default;
    // Adopts existing storage as it stands (used for the constant program-wide strings).
    constexpr GrowArray(T* storage, int count, int capacity)
        : theArray(storage), numThings(count), maxThings(capacity) {}

    GrowArray(const GrowArray& other) { copyFrom(other); }
    GrowArray& operator=(const GrowArray& other) {
        if (this != &other) {
            freeArray();
            copyFrom(other);
        }
        return *this;
    }
    ~GrowArray() { freeArray(); }

    // Deletes the storage and sets both counts to 0.
    void freeArray() {
        delete[] theArray;
        theArray = nullptr;
        numThings = 0;
        maxThings = 0;
    }

    // The growth step of a push: makes room for one more element.
    void growForPush() {
        if (numThings < maxThings) return;
        if (theArray == nullptr || maxThings <= 0) {
            delete[] theArray;
            numThings = 0;
            maxThings = 2;
            theArray = new T[2];
            return;
        }
        T* bigger = new T[static_cast<std::size_t>(maxThings) * 2];
        for (int i = 0; i < maxThings; i++) bigger[i] = theArray[i];
        delete[] theArray;
        theArray = bigger;
        maxThings *= 2;
    }

    void push(const T& element) {
        if (numThings >= maxThings) {
            // The element may live inside this array: keep a copy across the reallocation.
            T keep = element;
            growForPush();
            theArray[numThings++] = keep;
            return;
        }
        theArray[numThings++] = element;
    }

    T& operator[](int i) { return theArray[i]; }
    const T& operator[](int i) const { return theArray[i]; }

private:
    void copyFrom(const GrowArray& other) {
        theArray = nullptr;
        numThings = 0;
        maxThings = 0;
        if (other.numThings <= 0 || other.theArray == nullptr) return;
        theArray = new T[other.numThings];
        for (int i = 0; i < other.numThings; i++) theArray[i] = other.theArray[i];
        numThings = other.numThings;
        maxThings = other.numThings;
    }
};

// Appends the pointer with the growth rule unless an equal pointer is already in the array.
template <class P>
void addPointerOnce(GrowArray<P*>& array, P* pointer) {
    for (int i = 0; i < array.numThings; i++)
        if (array.theArray[i] == pointer) return;
    array.push(pointer);
}

// Removes the first element equal to the pointer, keeping the order of the rest. False when the
// array holds none.
template <class P>
bool removeFirstPointer(GrowArray<P*>& array, const P* pointer) {
    for (int i = 0; i < array.numThings; i++) {
        if (array.theArray[i] != pointer) continue;
        for (int j = i + 1; j < array.numThings; j++) array.theArray[j - 1] = array.theArray[j];
        array.numThings--;
        return true;
    }
    return false;
}

// Pushes value, keeping at most limit elements: when the array is full, its older half goes first
// (a log that keeps the latest entries without growing for the whole program run).
template <class T>
void pushKeepingLatest(GrowArray<T>& array, T value, int limit) {
    if (array.numThings >= limit) {
        const int drop = limit / 2;
        for (int i = drop; i < array.numThings; i++) array.theArray[i - drop] = array.theArray[i];
        array.numThings -= drop;
    }
    array.push(value);
}

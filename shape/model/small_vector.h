// A vector of trivially copyable values that keeps up to N of them in place and moves to the
// C heap beyond. The text and binary readers and writers fetch their points into these: an SQL
// statement calls them once per row, usually for a handful of points, and then they allocate
// nothing. Growth failures throw std::bad_alloc like std::vector, which the encoders' entry
// points already turn into SG_OUT_OF_MEMORY.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

namespace sgmodel {

template <typename T, size_t N>
class SmallVector {
    static_assert(std::is_trivially_copyable_v<T>, "values are moved with memcpy");

public:
    SmallVector() = default;
    SmallVector(const SmallVector&) = delete;
    SmallVector& operator=(const SmallVector&) = delete;
    ~SmallVector()
    {
        if (data_ != local_) std::free(data_);
    }

    // New entries are zeroed, as std::vector value-initialises them.
    void resize(size_t n)
    {
        reserve(n);
        if (n > size_) std::memset(static_cast<void*>(data_ + size_), 0, (n - size_) * sizeof(T));
        size_ = n;
    }
    void reserve(size_t n)
    {
        if (n > capacity_) grow(n);
    }
    void push_back(const T& v)
    {
        if (size_ == capacity_) grow(capacity_ * 2);
        data_[size_++] = v;
    }

    T* data() { return data_; }
    const T* data() const { return data_; }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T& operator[](size_t i) { return data_[i]; }
    const T& operator[](size_t i) const { return data_[i]; }
    T* begin() { return data_; }
    T* end() { return data_ + size_; }
    const T* begin() const { return data_; }
    const T* end() const { return data_ + size_; }

private:
    void grow(size_t n)
    {
        if (n > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
        auto* p = static_cast<T*>(std::malloc(n * sizeof(T)));
        if (!p) throw std::bad_alloc();
        if (size_) std::memcpy(static_cast<void*>(p), data_, size_ * sizeof(T));
        if (data_ != local_) std::free(data_);
        data_ = p;
        capacity_ = n;
    }

    T local_[N];
    T* data_ = local_;
    size_t size_ = 0;
    size_t capacity_ = N;
};

}  // namespace sgmodel

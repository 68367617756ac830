// What the XML reader needs of the element tree beyond its public operations: making an
// element from a name of known length and growing an element's text as character data
// arrives.
#ifndef QO_XML_INTERNAL_H
#define QO_XML_INTERNAL_H

#include <cstddef>

#include "crs/db/qo_xml.h"

namespace qo_xml {

// A new element of the kind with the name's first len bytes; null when len exceeds 63 or
// allocation fails.
qo_xd* make_element(int kind, const char* name, size_t len);

// Appends up to len bytes to the element's text, keeping at most 1023 in all; *cap is the
// capacity of the text's own block (0 while the text is the element's inline empty text)
// and *used its length. False when allocation fails (the text is then unchanged).
bool append_text(qo_xd* e, const char* s, int len, int* used, int* cap);

// A stack of pointers for walking trees without recursion: 64 entries in place, more
// from the allocation hooks. push answers false when that allocation fails.
template <class T>
class WalkStack {
 public:
    WalkStack() = default;
    WalkStack(const WalkStack&) = delete;
    WalkStack& operator=(const WalkStack&) = delete;
    ~WalkStack()
    {
        if (items_ != inline_)
            qo_vxml_free(items_);
    }
    bool push(T v)
    {
        if (size_ == cap_ && !grow())
            return false;
        items_[size_++] = v;
        return true;
    }
    T pop() { return items_[--size_]; }
    T& top() { return items_[size_ - 1]; }
    bool empty() const { return size_ == 0; }
    int size() const { return size_; }

 private:
    bool grow()
    {
        const int cap = cap_ * 2;
        T* p = static_cast<T*>(qo_vxml_malloc(static_cast<int>(sizeof(T)) * cap));
        if (!p)
            return false;
        for (int k = 0; k < size_; ++k)
            p[k] = items_[k];
        if (items_ != inline_)
            qo_vxml_free(items_);
        items_ = p;
        cap_ = cap;
        return true;
    }
    T inline_[64];
    T* items_ = inline_;
    int size_ = 0;
    int cap_ = 64;
};

}  // namespace qo_xml

#endif

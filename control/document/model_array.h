// The document model's typed pointer arrays. An array never deletes its
// elements by itself: the holder that owns them calls RemoveAndDeleteAll.
// Automation objects are "deleted" by dropping the holder's reference, so
// one that a script still holds lives on until the script lets it go.
#pragma once

#include "cmd_target.h"
#include "collections.h"
#include "object.h"

#include <type_traits>

template <typename T>
class ModelArrayOf : public CObject, public CObArray {
public:
    ModelArrayOf() = default;
    // The other array's pointers at the same indexes (shared, not copied).
    ModelArrayOf(const ModelArrayOf& other) : CObject(other), CObArray(other) {}
    ModelArrayOf& operator=(const ModelArrayOf& other)
    {
        CObArray::operator=(other);
        return *this;
    }
    ~ModelArrayOf() override { RemoveAll(); }

    // Null outside the array.
    T* GetAt(int index) const
    {
        return index < 0 || index >= GetSize() ? nullptr : static_cast<T*>(CObArray::GetAt(index));
    }
    // Removes the first index holding `element` and deletes it; nothing when absent.
    void RemoveAndDelete(T* element)
    {
        for (int i = 0; i < GetSize(); ++i)
            if (CObArray::GetAt(i) == element) {
                RemoveAt(i);
                Delete(element);
                return;
            }
    }
    // Takes every element out of `other`; those this array holds are
    // removed here and deleted. `other` ends empty.
    void RemoveAndDeleteFrom(ModelArrayOf& other)
    {
        while (other.GetSize() > 0) {
            T* element = other.GetAt(0);
            other.RemoveAt(0);
            RemoveAndDelete(element);
        }
    }
    void RemoveAndDeleteAll()
    {
        for (int i = 0; i < GetSize(); ++i)
            Delete(static_cast<T*>(CObArray::GetAt(i)));
        RemoveAll();
    }

private:
    static void Delete(T* element)
    {
        if constexpr (std::is_base_of_v<CCmdTarget, T>) {
            if (element)
                element->ExternalRelease();
        } else {
            delete element;
        }
    }
};

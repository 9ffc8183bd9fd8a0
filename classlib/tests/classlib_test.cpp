// Run-time classes and collections.
#include "collections.h"
#include "object.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Shape and Circle can be made from their class records. Fixed carries type information without
// creation, so CreateObject on its record gives null.
class Shape : public CObject {
    DECLARE_DYNCREATE(Shape)
};
class Circle : public Shape {
    DECLARE_DYNCREATE(Circle)
};
class Fixed : public Shape {
    DECLARE_DYNAMIC(Fixed)
};

IMPLEMENT_DYNCREATE(Shape, CObject)
IMPLEMENT_DYNCREATE(Circle, Shape)
IMPLEMENT_DYNAMIC(Fixed, Shape)

TEST(RuntimeClass, KindTests)
{
    Shape shape;
    Circle circle;
    Fixed fixed;
    struct Case {
        const CObject* object;
        const CRuntimeClass* cls;
        bool kind;
    } cases[] = {
        {&shape, RUNTIME_CLASS(CObject), true},  {&shape, RUNTIME_CLASS(Shape), true},
        {&shape, RUNTIME_CLASS(Circle), false},  {&circle, RUNTIME_CLASS(Shape), true},
        {&circle, RUNTIME_CLASS(Circle), true},  {&circle, RUNTIME_CLASS(Fixed), false},
        {&fixed, RUNTIME_CLASS(Shape), true},    {&fixed, RUNTIME_CLASS(Circle), false},
    };
    // The table pairs objects with their own class, a base, a derived class and a sibling. An
    // IsKindOf that compared just the exact class would fail on {circle, Shape}.
    for (const Case& c : cases)
        EXPECT_EQ(c.object->IsKindOf(c.cls), c.kind)
            << c.object->GetRuntimeClass()->m_lpszClassName << " of " << c.cls->m_lpszClassName;
    EXPECT_STREQ(circle.GetRuntimeClass()->m_lpszClassName, "Circle");
}

TEST(RuntimeClass, CreatesByClassRecord)
{
    // CreateObject hands over a new object, and the unique_ptr deletes it through CObject.
    std::unique_ptr<CObject> made(RUNTIME_CLASS(Circle)->CreateObject());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetRuntimeClass(), RUNTIME_CLASS(Circle));
    EXPECT_EQ(RUNTIME_CLASS(Fixed)->CreateObject(), nullptr);
    EXPECT_EQ(RUNTIME_CLASS(CObject)->CreateObject(), nullptr);
}

TEST(Collections, AddAnswersTheIndex)
{
    CObArray array;
    Shape a, b;
    EXPECT_EQ(array.Add(&a), 0);
    EXPECT_EQ(array.Add(&b), 1);
    EXPECT_EQ(array.GetUpperBound(), 1);
    // The array goes from a, b to b, a, b; removing index 0 then brings back a, b.
    array.InsertAt(0, &b);
    EXPECT_EQ(array[0], &b);
    EXPECT_EQ(array[1], &a);
    array.RemoveAt(0);
    EXPECT_EQ(array.GetSize(), 2);
    EXPECT_EQ(array[0], &a);
    EXPECT_THROW(array.GetAt(2), std::out_of_range);
    // Index 1 is valid, but two elements from there would pass the end of a two-element array, so
    // the count is checked too.
    EXPECT_THROW(array.RemoveAt(1, 2), std::out_of_range);
}

TEST(Collections, StringListAndMapOrder)
{
    CStringList list;
    list.AddTail("b");
    list.AddHead("a");
    list.AddTail("b");
    EXPECT_EQ(list.GetCount(), 3);
    // Remove takes out one match, not all: of a, b, b one "b" stays, which gives "ab" below.
    EXPECT_TRUE(list.Remove("b"));
    EXPECT_TRUE(list.Contains("b"));
    EXPECT_FALSE(list.Remove("c"));
    CString joined;
    for (const CString& s : list)
        joined += s;
    EXPECT_EQ(joined, "ab");

    CMapStringToString map;
    map.SetAt("b", "2");
    map.SetAt("B", "3");
    map.SetAt("a", "1");
    CString order;
    for (const auto& entry : map)
        order += entry.first + "=" + entry.second + ";";
    EXPECT_EQ(order, "B=3;a=1;b=2;");  // byte-wise: upper case first
    CString value;
    EXPECT_TRUE(map.Lookup("a", value));
    EXPECT_EQ(value, "1");
    // Keys differ by case here as well: "a" is stored, "A" is not.
    EXPECT_FALSE(map.Lookup("A", value));
}

}  // namespace

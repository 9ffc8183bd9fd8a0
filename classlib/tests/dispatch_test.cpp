// The dispatch layer through IDispatch itself: identifiers of chained maps,
// argument coercion, writes to read-only members, exceptions and lifetime.
#include "dispatch_objects.h"
#include "variant_text.h"

#include <gtest/gtest.h>
#include <olectl.h>

#include <vector>

namespace {

// What one Invoke gave back. The caller owns the contents: result needs VariantClear when it holds
// a string or an object, and the strings in exception need SysFreeString.
struct Call {
    HRESULT status;
    VARIANT result;
    EXCEPINFO exception;
    UINT argumentError;
};

// Invokes `id` with arguments given first to last.
Call Invoke(IDispatch* d, DISPID id, WORD flags, std::vector<VARIANT> arguments)
{
    // DISPPARAMS holds arguments last to first. For a put of {2, 9} the array becomes 9, 2, so the
    // new value sits at index 0.
    std::vector<VARIANT> reversed(arguments.rbegin(), arguments.rend());
    DISPID put = DISPID_PROPERTYPUT;
    DISPPARAMS params = {reversed.empty() ? nullptr : reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
    // A property put must name its new value DISPID_PROPERTYPUT. Named arguments come first in the
    // array, so the one name covers index 0, the value.
    if (flags & DISPATCH_PROPERTYPUT) {
        params.rgdispidNamedArgs = &put;
        params.cNamedArgs = 1;
    }
    Call call = {};
    VariantInit(&call.result);
    // A mark that no argument index here can equal, so a later 0 must have been written by Invoke.
    call.argumentError = 99;
    call.status = d->Invoke(id, IID_NULL, 0, flags, &params, &call.result, &call.exception, &call.argumentError);
    return call;
}

// The BSTR belongs to the caller, who frees it with VariantClear after the call; Invoke does not
// take over its arguments.
VARIANT Text(const char* text)
{
    VARIANT v;
    v.vt = VT_BSTR;
    v.bstrVal = AllocSysString(text);
    return v;
}

VARIANT Long(long value)
{
    VARIANT v;
    v.vt = VT_I4;
    v.lVal = value;
    return v;
}

DISPID IdOf(IDispatch* d, const wchar_t* name)
{
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    // Not an identifier the tests expect, so a call that succeeds without writing id shows up as a
    // mismatch.
    DISPID id = 12345;
    HRESULT status = d->GetIDsOfNames(IID_NULL, names, 1, 0, &id);
    return SUCCEEDED(status) ? id : DISPID_UNKNOWN;
}

class Dispatch : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Counted before the circle is made; TearDown expects the same number again, so an object
        // that a test leaks fails that test.
        baseline = CCmdTarget::LiveObjects();
        circle = new Circle;
        // Borrowed: false asks for no extra reference, so d is not released and is good until
        // ExternalRelease in TearDown.
        d = circle->GetIDispatch(false);
    }
    void TearDown() override
    {
        circle->ExternalRelease();
        EXPECT_EQ(CCmdTarget::LiveObjects(), baseline);
    }
    long baseline = 0;
    Circle* circle = nullptr;
    IDispatch* d = nullptr;
};

TEST_F(Dispatch, IdentifiersOfChainedMaps)
{
    // An identifier is the map's level above the object's own class times 65536, plus the position
    // counted from 1. "name" is first in Shape's map, one level up from Circle: 65536 + 1 = 65537.
    // "isNull" is tenth there: 65546. Case does not matter, but a mere prefix such as "radiu" does
    // not match.
    struct Case {
        const wchar_t* name;
        DISPID id;
    } cases[] = {
        {L"radius", 1},       {L"RADIUS", 1},        {L"describe", 2},    {L"name", 65537},
        {L"Width", 65538},    {L"kind", 65539},      {L"area", 65540},    {L"corner", 65541},
        {L"scale", 65542},    {L"makechild", 65543}, {L"isNull", 65546},  {L"nothing", DISPID_UNKNOWN},
        {L"radiu", DISPID_UNKNOWN},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IdOf(d, c.name), c.id) << c.name;
    Shape shape;
    EXPECT_EQ(IdOf(shape.GetIDispatch(false), L"name"), 1) << "the object's own map counts from 1";
    EXPECT_EQ(IdOf(shape.GetIDispatch(false), L"radius"), DISPID_UNKNOWN);

    LPOLESTR names[] = {const_cast<LPOLESTR>(L"scale"), const_cast<LPOLESTR>(L"factor")};
    DISPID ids[2];
    // Names after the first stand for parameters, and these maps hold no parameter names. The call
    // fails, yet the member's own identifier is still filled in.
    EXPECT_EQ(d->GetIDsOfNames(IID_NULL, names, 2, 0, ids), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(ids[0], 65542);
    EXPECT_EQ(ids[1], DISPID_UNKNOWN);
}

TEST_F(Dispatch, PropertiesAndDefault)
{
    // DISPID_VALUE asks for the default member. Circle's map names none, so the answer comes from
    // "name" in Shape's.
    Call get = Invoke(d, DISPID_VALUE, DISPATCH_PROPERTYGET, {});
    ASSERT_EQ(get.status, S_OK);
    ASSERT_EQ(get.result.vt, VT_BSTR);
    EXPECT_EQ(FromSysString(get.result.bstrVal), "shape");
    VariantClear(&get.result);

    VARIANT name = Text("wheel");
    EXPECT_EQ(Invoke(d, 65537, DISPATCH_PROPERTYPUT, {name}).status, S_OK);
    VariantClear(&name);
    EXPECT_EQ(circle->m_name, "wheel");

    // A long arrives for a float field and is converted on the way.
    EXPECT_EQ(Invoke(d, 1, DISPATCH_PROPERTYPUT, {Long(7)}).status, S_OK);
    EXPECT_EQ(circle->m_radius, 7.0f);
    Call describe = Invoke(d, 2, DISPATCH_METHOD, {});
    ASSERT_EQ(describe.status, S_OK);
    EXPECT_EQ(FromSysString(describe.result.bstrVal), "wheel r=7");
    VariantClear(&describe.result);
}

TEST_F(Dispatch, ReadOnlyWrites)
{
    // "kind" refuses a write with an exception, while "area" below accepts the write and drops it.
    // Both are read-only, but a client sees different results.
    Call refused = Invoke(d, 65539, DISPATCH_PROPERTYPUT, {Long(1)});
    EXPECT_EQ(refused.status, DISP_E_EXCEPTION);
    EXPECT_EQ(refused.exception.scode, CTL_E_SETNOTSUPPORTED);
    EXPECT_NE(refused.exception.bstrDescription, nullptr);
    SysFreeString(refused.exception.bstrDescription);
    SysFreeString(refused.exception.bstrSource);

    // GetArea gives width times 10, so 30 shows that the 99 written below changed nothing.
    circle->m_width = 3;
    EXPECT_EQ(Invoke(d, 65540, DISPATCH_PROPERTYPUT, {Long(99)}).status, S_OK) << "ignored";
    Call area = Invoke(d, 65540, DISPATCH_PROPERTYGET, {});
    EXPECT_EQ(area.result.vt, VT_I4);
    EXPECT_EQ(area.result.lVal, 30);
    EXPECT_EQ(Invoke(d, 65542, DISPATCH_PROPERTYPUT, {Long(1)}).status, DISP_E_MEMBERNOTFOUND) << "a method";
}

TEST_F(Dispatch, CoercionUnderAFixedLocale)
{
    // A comma-decimal thread locale must not change how "2.5" reads.
    LCID previous = GetThreadLocale();
    SetThreadLocale(MAKELCID(MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN), SORT_DEFAULT));
    VARIANT text = Text("2.5");
    EXPECT_EQ(Invoke(d, 65538, DISPATCH_PROPERTYPUT, {text}).status, S_OK);
    // Put back before the checks, so that the rest of the run does not stay under the German
    // locale.
    SetThreadLocale(previous);
    VariantClear(&text);
    EXPECT_EQ(circle->m_width, 2.5f);

    VARIANT byRef;
    long four = 4;
    byRef.vt = VT_I4 | VT_BYREF;
    byRef.plVal = &four;
    // The reference is followed to the 4 behind it, and with the width of 2.5 set above Scale
    // gives 10.
    Call scaled = Invoke(d, 65542, DISPATCH_METHOD, {byRef});
    ASSERT_EQ(scaled.status, S_OK);
    EXPECT_EQ(scaled.result.vt, VT_R8);
    EXPECT_EQ(scaled.result.dblVal, 10.0);

    VARIANT word = Text("x");
    // The longs become a short and a bool, while the VARIANT parameter is passed through as VT_I4,
    // whose value is 3: hence "x|12|1|3".
    Call joined = Invoke(d, 65545, DISPATCH_METHOD, {word, Long(12), Long(1), Long(5)});
    VariantClear(&word);
    ASSERT_EQ(joined.status, S_OK);
    EXPECT_EQ(FromSysString(joined.result.bstrVal), "x|12|1|3");
    VariantClear(&joined.result);

    // 70000 does not fit the short index, whose largest value is 32767. It is refused instead of
    // being cut to 4464, and argumentError names array index 0.
    Call overflow = Invoke(d, 65541, DISPATCH_PROPERTYGET, {Long(70000)});
    EXPECT_EQ(overflow.status, DISP_E_TYPEMISMATCH);
    EXPECT_EQ(overflow.argumentError, 0u);
    EXPECT_EQ(Invoke(d, 65542, DISPATCH_METHOD, {}).status, DISP_E_BADPARAMCOUNT);
    VARIANT null;
    null.vt = VT_NULL;
    // VT_NULL is accepted for an object parameter and arrives as a null pointer.
    Call isNull = Invoke(d, 65546, DISPATCH_METHOD, {null});
    EXPECT_EQ(isNull.result.boolVal, VARIANT_TRUE);
}

TEST_F(Dispatch, ParameterisedPropertyAndExceptions)
{
    EXPECT_EQ(Invoke(d, 65541, DISPATCH_PROPERTYPUT, {Long(2), Long(9)}).status, S_OK);
    EXPECT_EQ(circle->m_corners[2], 9.0f);
    // Script clients often set both flags, since obj.corner(2) reads the same as a method call;
    // the property must still be found.
    Call corner = Invoke(d, 65541, DISPATCH_PROPERTYGET | DISPATCH_METHOD, {Long(2)});
    EXPECT_EQ(corner.result.vt, VT_R4);
    EXPECT_EQ(corner.result.fltVal, 9.0f);
    Call bad = Invoke(d, 65541, DISPATCH_PROPERTYGET, {Long(4)});
    EXPECT_EQ(bad.status, DISP_E_EXCEPTION);
    EXPECT_EQ(bad.exception.scode, DISP_E_BADINDEX);
    EXPECT_EQ(FromSysString(bad.exception.bstrDescription), "no such corner");
    SysFreeString(bad.exception.bstrDescription);
    SysFreeString(bad.exception.bstrSource);
    EXPECT_EQ(Invoke(d, 77, DISPATCH_METHOD, {}).status, DISP_E_MEMBERNOTFOUND);
    // Both halves of an identifier are checked: 77 is a position beyond Circle's two entries, and
    // level 3 lies beyond the chain of maps.
    EXPECT_EQ(Invoke(d, 3 * 65536 + 1, DISPATCH_METHOD, {}).status, DISP_E_MEMBERNOTFOUND);
}

TEST_F(Dispatch, OneIdentityAndFinalRelease)
{
    EXPECT_EQ(circle->GetIDispatch(false), d);
    IUnknown* unknown = nullptr;
    ASSERT_EQ(d->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
    // COM identity: asking for IUnknown must give the same pointer each time, because clients
    // compare it to tell objects apart.
    EXPECT_EQ(static_cast<void*>(unknown), static_cast<void*>(d));
    unknown->Release();
    EXPECT_EQ(CCmdTarget::FromIDispatch(d), circle);

    Call child = Invoke(d, 65543, DISPATCH_METHOD, {});
    ASSERT_EQ(child.result.vt, VT_DISPATCH);
    EXPECT_EQ(CCmdTarget::LiveObjects(), baseline + 2);
    // A plain pointer to the object behind the interface. It dangles once VariantClear below has
    // dropped the reference, so the name is read first.
    CCmdTarget* made = CCmdTarget::FromIDispatch(child.result.pdispVal);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(static_cast<Shape*>(made)->m_name, "shape.child");
    VariantClear(&child.result);  // the last reference: the child is deleted
    EXPECT_EQ(CCmdTarget::LiveObjects(), baseline + 1);
}

}  // namespace

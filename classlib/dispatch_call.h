// Calls from DISPPARAMS into typed members. Each argument is coerced to
// its parameter's type with VariantChangeTypeEx under kDispatchLocale.
//
// Parameter types: short (VT_I2), long (VT_I4), float (VT_R4), double
// (VT_R8), bool (VT_BOOL), CString (VT_BSTR, ANSI), IDispatch* (VT_DISPATCH,
// borrowed for the call), VARIANT (as given). Results: void, the same
// types; an IDispatch* result passes its reference to the caller.
#pragma once

#include "narrow_string.h"
#include "variant_text.h"

#include <oaidl.h>
#include <oleauto.h>

#include <cstddef>
#include <tuple>
#include <type_traits>
#include <utility>

class CCmdTarget;

namespace dispatch_call {

// Maps a C++ type to its VARIANT form: vt is the type to coerce to, Take reads a coerced value and
// Put stores a result. There is no general definition, so a member with an unsupported type does
// not compile.
template <typename T>
struct Type;
template <>
struct Type<short> {
    static constexpr VARTYPE vt = VT_I2;
    static short Take(const VARIANT& v) { return v.iVal; }
    static HRESULT Put(short value, VARIANT* out)
    {
        out->vt = VT_I2;
        out->iVal = value;
        return S_OK;
    }
};
template <>
struct Type<long> {
    static constexpr VARTYPE vt = VT_I4;
    static long Take(const VARIANT& v) { return v.lVal; }
    static HRESULT Put(long value, VARIANT* out)
    {
        out->vt = VT_I4;
        out->lVal = value;
        return S_OK;
    }
};
template <>
struct Type<float> {
    static constexpr VARTYPE vt = VT_R4;
    static float Take(const VARIANT& v) { return v.fltVal; }
    static HRESULT Put(float value, VARIANT* out)
    {
        out->vt = VT_R4;
        out->fltVal = value;
        return S_OK;
    }
};
template <>
struct Type<double> {
    static constexpr VARTYPE vt = VT_R8;
    static double Take(const VARIANT& v) { return v.dblVal; }
    static HRESULT Put(double value, VARIANT* out)
    {
        out->vt = VT_R8;
        out->dblVal = value;
        return S_OK;
    }
};
template <>
struct Type<bool> {
    static constexpr VARTYPE vt = VT_BOOL;
    // VARIANT_TRUE is -1, so the test is against VARIANT_FALSE and accepts any other value as
    // true.
    static bool Take(const VARIANT& v) { return v.boolVal != VARIANT_FALSE; }
    static HRESULT Put(bool value, VARIANT* out)
    {
        out->vt = VT_BOOL;
        out->boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
};
template <>
struct Type<CString> {
    static constexpr VARTYPE vt = VT_BSTR;
    static CString Take(const VARIANT& v) { return FromSysString(v.bstrVal); }
    static HRESULT Put(const CString& value, VARIANT* out)
    {
        // The text is allocated before the result is touched, so on failure the result keeps its
        // former type.
        BSTR text = AllocSysString(value);
        if (!text)
            return E_OUTOFMEMORY;
        out->vt = VT_BSTR;
        out->bstrVal = text;
        return S_OK;
    }
};
template <>
struct Type<IDispatch*> {
    static constexpr VARTYPE vt = VT_DISPATCH;
    // No reference is added. The Argument holds it until the call is over, so a member that keeps
    // the pointer must add its own.
    static IDispatch* Take(const VARIANT& v) { return v.pdispVal; }
    static HRESULT Put(IDispatch* value, VARIANT* out)
    {
        // The member's reference moves into the result; no AddRef is made here.
        out->vt = VT_DISPATCH;
        out->pdispVal = value;
        return S_OK;
    }
};
template <>
struct Type<VARIANT> {
    static constexpr VARTYPE vt = VT_VARIANT;
    // A shallow copy that shares its string or pointer with the Argument. The member must not
    // clear it.
    static VARIANT Take(const VARIANT& v) { return v; }
    static HRESULT Put(VARIANT value, VARIANT* out)
    {
        *out = value;
        return S_OK;
    }
};

template <typename T>
using Plain = std::remove_cv_t<std::remove_reference_t<T>>;

// One coerced argument, cleared when the call is over.
struct Argument {
    // VariantClear needs a valid type, even when coercion fails or never runs for this argument.
    Argument() { VariantInit(&value); }
    ~Argument() { VariantClear(&value); }
    // A copy would clear the same string or pointer twice.
    Argument(const Argument&) = delete;
    Argument& operator=(const Argument&) = delete;
    VARIANT value;
};

// Argument `position` (0 = first) of the script's call into `into`.
HRESULT Coerce(DISPPARAMS* params, UINT position, VARTYPE vt, Argument& into, UINT* argumentError);
// Hands a result to the caller, or releases it when the caller wants none.
template <typename R>
HRESULT Deliver(R&& value, VARIANT* result)
{
    using T = Plain<R>;
    // Put takes over whatever the result owns, and its failure becomes the status of the call.
    if (result)
        return Type<T>::Put(std::forward<R>(value), result);
    // An unwanted result still carries a reference or allocated content, which must be given up
    // here. The other types clean up after themselves.
    if constexpr (std::is_same_v<T, IDispatch*>) {
        if (value)
            value->Release();
    } else if constexpr (std::is_same_v<T, VARIANT>) {
        VariantClear(&value);
    }
    return S_OK;
}

// Takes a member function pointer apart into class, result and parameter types. Parameters are
// stored plain, so const CString& selects Type<CString>.
template <typename F>
struct Member;
template <typename C, typename R, typename... A>
struct Member<R (C::*)(A...)> {
    using Class = C;
    using Result = R;
    static constexpr size_t arity = sizeof...(A);
    template <size_t I>
    using Parameter = Plain<std::tuple_element_t<I, std::tuple<A...>>>;
};
// A const member has the same parts, so it inherits them from the non-const form.
template <typename C, typename R, typename... A>
struct Member<R (C::*)(A...) const> : Member<R (C::*)(A...)> {
};

template <auto Fn, size_t... I>
HRESULT CallWith(CCmdTarget* target, DISPPARAMS* params, VARIANT* result, UINT* argumentError,
                 std::index_sequence<I...>)
{
    using M = Member<decltype(Fn)>;
    // The count must match exactly: a call with 2 arguments to a member that takes 3 is refused
    // before anything is coerced.
    if (params->cArgs != M::arity)
        return DISP_E_BADPARAMCOUNT;
    // An array cannot have zero elements, so a member without parameters gets one unused entry.
    Argument arguments[M::arity ? M::arity : 1];
    // The fold below runs from left to right and stops coercing at the first failure. If the
    // second of three arguments fails, the third stays empty and the member is not called.
    HRESULT status = S_OK;
    (void)argumentError;  // unused by members without parameters
    ((SUCCEEDED(status) ? status = Coerce(params, I, Type<typename M::template Parameter<I>>::vt, arguments[I],
                                          argumentError)
                        : status),
     ...);
    if (FAILED(status))
        return status;
    // This downcast is not checked at run time: the target must really be an object of the
    // member's class.
    auto* object = static_cast<typename M::Class*>(target);
    if constexpr (std::is_void_v<typename M::Result>) {
        (object->*Fn)(Type<typename M::template Parameter<I>>::Take(arguments[I].value)...);
        return S_OK;
    } else {
        // The arguments are cleared only when this function returns, so borrowed pointers remain
        // valid throughout the member call.
        return Deliver((object->*Fn)(Type<typename M::template Parameter<I>>::Take(arguments[I].value)...), result);
    }
}

template <auto Fn>
HRESULT CallMember(CCmdTarget* target, DISPPARAMS* params, VARIANT* result, UINT* argumentError)
{
    // Numbers the parameters for the expansion in CallWith: three parameters give the indices 0, 1
    // and 2.
    return CallWith<Fn>(target, params, result, argumentError,
                        std::make_index_sequence<Member<decltype(Fn)>::arity>());
}

// The counterpart of Member for data members: yields the class and the type of the field.
template <typename P>
struct DataMember;
template <typename C, typename T>
struct DataMember<T C::*> {
    using Class = C;
    using Value = T;
};

template <auto Field>
HRESULT GetMember(CCmdTarget* target, DISPPARAMS* params, VARIANT* result, UINT*)
{
    using D = DataMember<decltype(Field)>;
    if (params->cArgs != 0)
        return DISP_E_BADPARAMCOUNT;
    // The field is copied into a temporary, and Deliver works on that copy.
    return Deliver(typename D::Value(static_cast<typename D::Class*>(target)->*Field), result);
}

template <auto Field>
HRESULT PutMember(CCmdTarget* target, DISPPARAMS* params, VARIANT*, UINT* argumentError)
{
    using D = DataMember<decltype(Field)>;
    if (params->cArgs != 1)
        return DISP_E_BADPARAMCOUNT;
    // Position 0 is the value being assigned.
    Argument value;
    HRESULT status = Coerce(params, 0, Type<typename D::Value>::vt, value, argumentError);
    if (FAILED(status))
        return status;
    // Reached only after a successful coercion, so a value of the wrong type leaves the field
    // unchanged.
    static_cast<typename D::Class*>(target)->*Field = Type<typename D::Value>::Take(value.value);
    return S_OK;
}

}  // namespace dispatch_call

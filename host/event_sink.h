// The events of an object: a sink on its default source interface (from
// its class's type information), calling back with each event's name.
#pragma once

#include <ocidl.h>

#include <functional>
#include <string>

using EventHandler = std::function<void(const std::wstring& event, DISPPARAMS* arguments)>;

class EventConnection {
public:
    EventConnection() = default;
    ~EventConnection() { Disconnect(); }
    EventConnection(const EventConnection&) = delete;
    EventConnection& operator=(const EventConnection&) = delete;

    // False when the object names no default source or refuses the sink.
    bool Connect(IUnknown* object, EventHandler handler);
    void Disconnect();

private:
    class Sink;
    IConnectionPoint* m_point = nullptr;
    DWORD m_cookie = 0;
    Sink* m_sink = nullptr;
};

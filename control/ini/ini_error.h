// The ini store's exception: a code (always 0 from the store) and a message
// that grows one line per operation it passes through, innermost first.
#pragma once

#include <string>

class Error {
public:
    Error(int code, std::string message) : m_code(code), m_message(std::move(message)) {}

    int Code() const { return m_code; }
    const std::string& Message() const { return m_message; }
    void Append(const std::string& text) { m_message += text; }
    void SetMessage(std::string message) { m_message = std::move(message); }

private:
    int m_code;
    std::string m_message;
};

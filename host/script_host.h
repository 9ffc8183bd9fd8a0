// A small script host: Wine's JScript engine with named objects, running
// statements and evaluating expressions. Script errors are kept with
// their line and text for the caller to report.
#pragma once

#include <activscp.h>
#include <oaidl.h>

#include <string>
#include <utility>
#include <vector>

class ScriptHost {
public:
    ScriptHost();
    ~ScriptHost();
    ScriptHost(const ScriptHost&) = delete;
    ScriptHost& operator=(const ScriptHost&) = delete;

    // Creates the engine; false (with LastError) when it cannot.
    bool Start();
    // Makes `object` a global of the scripts under `name`; the host keeps
    // a reference until Close.
    bool AddObject(const std::wstring& name, IDispatch* object);
    bool Run(const std::string& code);
    // The value of an expression; VT_EMPTY on failure.
    bool Evaluate(const std::string& expression, VARIANT* value);
    // The value as text (JScript's own conversion, as String(x) gives it).
    bool EvaluateText(const std::string& expression, std::string& text);
    // "line N: description", or what failed in the host itself.
    const std::string& LastError() const { return m_lastError; }
    // Closes the engine and releases every object it was given.
    void Close();

private:
    class Site;
    bool Parse(const std::string& code, DWORD flags, VARIANT* value);

    Site* m_site = nullptr;
    IActiveScript* m_engine = nullptr;
    IActiveScriptParse* m_parse = nullptr;
    std::string m_lastError;
};

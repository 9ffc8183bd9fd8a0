// A small script host: Wine's JScript engine with named objects, running
// statements and evaluating expressions. Script errors are kept with
// their line and text for the caller to report. Scripts may not create
// objects of their own (ActiveXObject, GetObject): they see only what the
// host gives them.
#pragma once

#include <activscp.h>
#include <oaidl.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

struct ScriptError {
    std::string source;  // the name the code was run under
    unsigned line = 0;   // from 1
    std::string text;
};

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
    // As AddObject, and the object's members are globals of the scripts too.
    bool AddGlobalObject(const std::wstring& name, IDispatch* object);
    bool Run(const std::string& code);
    // Runs a block of a page: errors name `source` and count lines from
    // `firstLine`, as the block stands in its page.
    bool RunBlock(const std::string& code, const std::string& source, unsigned firstLine);
    // Calls a global function of the scripts with arguments in DISPPARAMS
    // order (last first).
    bool CallFunction(const std::wstring& name, DISPPARAMS* arguments);
    // Every script error as it happens, also those of calls from outside
    // (event handlers).
    void OnError(std::function<void(const ScriptError&)> report);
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
    bool Add(const std::wstring& name, IDispatch* object, DWORD flags);
    bool Parse(const std::string& code, DWORD flags, VARIANT* value, DWORD context, ULONG firstLine);

    Site* m_site = nullptr;
    IActiveScript* m_engine = nullptr;
    IActiveScriptParse* m_parse = nullptr;
    std::string m_lastError;
};

// Drives one interpreter instance through the front the way the import
// driver does: create, options, driver, open, descriptor, pictures, close.
#pragma once
#include <string>
#include <vector>

#include "interpreter/front/front.h"
#include "interpreter/records/output_state.h"
#include "recording_driver.h"

struct Front {
    OutputState* handle = nullptr;
    int status = 0;

    Front()
    {
        FrontWord words[2] = {0, 0};
        int count = 2;
        vrnCommand(nullptr, CmdCreate, &count, words, &status);
        handle = reinterpret_cast<OutputState*>(words[1]);
    }
    ~Front()
    {
        if (handle)
            command(CmdClose, {});
    }
    Front(const Front&) = delete;
    Front& operator=(const Front&) = delete;
    Front(Front&& other) noexcept : handle(other.handle), status(other.status) { other.handle = nullptr; }

    int command(int code, std::vector<FrontWord> words)
    {
        int count = int(words.size());
        words.resize(words.size() + 4, 0);
        vrnCommand(handle, code, &count, words.data(), &status);
        if (code == CmdClose)
            handle = nullptr;
        return status;
    }
    int option(int code, FrontWord value, FrontWord* written = nullptr)
    {
        FrontWord word = value;
        vrnSetOption(handle, code, 1, &word, &status);
        if (written)
            *written = word;
        return status;
    }
    // Options, driver, file and descriptor in the import driver's order;
    // the status of the descriptor read, or -30 when the file cannot be opened.
    int open(const std::string& path, RecordingDriver& driver)
    {
        return open(path, &driver.table);
    }
    // An encoding other than 0 replaces the detected one.
    int open(const std::string& path, const OutputDriverTable* table, int forcedEncoding = 0)
    {
        option(26, 1);
        option(27, 32767);
        option(2, 32);
        option(11, 1024);
        option(28, 32767);
        option(30, 32767);
        option(13, 4096);
        option(33, 0);
        command(CmdAttachDriver, {reinterpret_cast<FrontWord>("400"), reinterpret_cast<FrontWord>(table), 0, 1});
        int encoding = 0;
        FILE* stream = nullptr;
        if (vrnOpenFile(handle, path.c_str(), &encoding, &stream) != 0)
            return -30;
        if (forcedEncoding != 0)
            encoding = forcedEncoding;
        return command(CmdAttachMetafile, {reinterpret_cast<FrontWord>(stream), encoding, 1024, 0});
    }
};

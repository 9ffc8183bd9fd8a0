// Ends the process when one guarded run passes its time limit: a hang, or a
// dialog waiting for a click that must never show. The runs stay on the
// caller's thread, as a host calls the code under test.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

class RunWatchdog {
public:
    explicit RunWatchdog(DWORD limitMs) : limitMs_(limitMs) {}
    ~RunWatchdog()
    {
        stop_ = true;
        worker_.join();
    }

    // what: how the failure names the run, e.g. "import of x.cgm".
    void begin(const std::string& what)
    {
        {
            std::lock_guard<std::mutex> hold(lock_);
            current_ = what;
        }
        started_ = GetTickCount();
        running_ = true;
    }
    void end() { running_ = false; }

private:
    void watch()
    {
        while (!stop_) {
            if (running_ && GetTickCount() - started_ > limitMs_) {
                std::lock_guard<std::mutex> hold(lock_);
                std::fprintf(stderr, "%s did not end within %lu ms\n", current_.c_str(),
                             static_cast<unsigned long>(limitMs_));
                std::fflush(stderr);
                ExitProcess(1);
            }
            Sleep(100);
        }
    }

    const DWORD limitMs_;
    std::mutex lock_;
    std::string current_;
    std::atomic<bool> running_{false};
    std::atomic<DWORD> started_{0};
    std::atomic<bool> stop_{false};
    std::thread worker_{[this] { watch(); }};
};

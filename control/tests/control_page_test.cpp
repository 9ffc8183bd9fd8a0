// The registered control on pages in lumeno-host.exe, served over http from
// 127.0.0.1 (http_serve.sh): what the page's scripts see of its ready
// state, document and event object.
#include "install_path_scope.h"
#include "run_command.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

class ControlPageTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_EQ(0u, RunCommand(std::string("regsvr32 /s \"") + CGM_LUMENO_OCX + "\"").exitCode);
    }
    static Outcome Host(const std::string& page)
    {
        const char* port = std::getenv("CGM_HTTP_PORT");
        std::string url = std::string("http://127.0.0.1:") + (port ? port : "0") + "/" + page;
        return RunCommand(std::string("\"") + CGM_HOST_EXE + "\" " + url + " --until-ready");
    }
    InstallPathScope m_install{CGM_STAGING_DIR};
};

struct PageCase {
    const char* page;
    std::vector<std::string> lines;
    DWORD exitCode;
};

TEST_F(ControlPageTest, ScriptsSeeTheReadyStateTheDocumentAndTheEventObject)
{
    const PageCase cases[] = {
        // Loading while the page's scripts run; complete once the drawing is in the document.
        {"ready.htm", {"state 3 plain.cgm", "event -1", "ready 1", "ready 4 Typical CGM for ATA/100 Rev.31 -- Commercial Aviation"}, 0},
        {"gzipped.htm", {"title Typical CGM for ATA/100 Rev.31 -- Commercial Aviation"}, 0},
        // A script that sets src while the first drawing is being copied.
        {"reload.htm", {"switched", "ready 4 gzipped.cgm"}, 0},
        // A drawing that is not there: complete, and no document title.
        {"failed.htm", {"ready 4 []"}, 0},
        // Read-only properties refuse writes with set-not-supported. Without src the control takes
        // the page's own location as its drawing: loading while the scripts run.
        {"writes.htm", {"state 3", "refused 800a017f", "prevent true"}, 0},
        // A drawing opened as the page: in the control its type is registered for.
        {"plain.cgm", {}, 0},
    };
    for (const PageCase& c : cases) {
        Outcome outcome = Host(c.page);
        std::ostringstream all;
        for (const std::string& l : outcome.lines)
            all << "  " << l << "\n";
        EXPECT_EQ(c.lines, outcome.lines) << c.page << " printed:\n" << all.str();
        EXPECT_EQ(c.exitCode, outcome.exitCode) << c.page;
    }
}

}  // namespace

// corvid_startmatch: the prematch cut short, and the cases that leave it alone.
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/server_fixture.h"

using sim::EventKind;

namespace {

// Runs corvid_startmatch from the server console under several settings of mp_timeleft,
// mp_timelimit and tfc_clanbattle_prematch, and checks whether it rewrites the time limit. When it
// acts, it logs one developer line, prints nothing, sets the new limit and leaves 0.16 minutes of
// prematch. When it does not act, it leaves the cvars alone and prints one console line giving the
// reason. The fixture adds nothing to ServerFixture.
class MatchStart : public ServerFixture {};

TEST_F(MatchStart, MovesTheTimeLimitOnlyWhileThePrematchRuns) {
    const char *noPrematch =
        "corvid_startmatch: no prematch on this map (tfc_clanbattle_prematch is not above 0); nothing changed.\n";
    const char *prematchOver = "corvid_startmatch: the prematch is already over; nothing changed.\n";
    // In the first row, 60 s of the 900 s map have gone, so the new limit is 1 minute played plus
    // the real limit of 15 - 5 = 10, plus the 0.16 minutes of prematch left, giving 11.16. In the
    // last row, 299 s have gone: 4.983 + 9 + 0.16 = 14.143.
    struct Case {
        const char *timeLeft, *timeLimit, *prematch;
        bool acts;
        float newLimit;
        const char *log;      // developer log when it acts
        const char *console;  // the server console's reason when it does not
    } cases[] = {
        // One minute into a 15-minute map with 5 minutes of prematch.
        {"840", "15", "5", true, 11.16f, "timeleft: 840.00 timelimit: 15.00 reallimit: 10.00 newlimit: 11.16", nullptr},
        {"840", "15", "0", false, 0, nullptr, noPrematch},
        {"840", "15", "-2", false, 0, nullptr, noPrematch},
        {"540", "14", "5", false, 0, nullptr, prematchOver},  // minutes left exactly the match length
        {"480", "15", "5", false, 0, nullptr, prematchOver},
        {"541", "14", "5", true, 14.143333f, "timeleft: 541.00 timelimit: 14.00 reallimit: 9.00 newlimit: 14.14",
         nullptr},
    };
    // The rows share one map, so only the three cvars set here decide each outcome; ClearEvents
    // keeps each row's checks to that row's command.
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.timeLeft) + " " + c.timeLimit + " " + c.prematch);
        sim::SetCvar("mp_timeleft", c.timeLeft);
        sim::SetCvar("mp_timelimit", c.timeLimit);
        sim::SetCvar("tfc_clanbattle_prematch", c.prematch);
        ClearEvents();
        EXPECT_TRUE(sim::ExecuteServerCommand("corvid_startmatch"));
        // A prematch of 0 or below counts as none. With 540 s left and 9 match minutes, the
        // prematch counts as over: the command acts only while the minutes left exceed the match
        // length, as in the 541 s row.
        if (!c.acts) {
            EXPECT_TRUE(Texts(EventKind::CvarChanged).empty());
            EXPECT_TRUE(Texts(EventKind::MetaDeveloper).empty());
            EXPECT_EQ(sim::CvarText("mp_timelimit"), c.timeLimit);
            EXPECT_EQ(Texts(EventKind::ServerPrint), std::vector<std::string>{c.console});
            continue;
        }
        EXPECT_EQ(Texts(EventKind::MetaDeveloper), std::vector<std::string>{c.log});
        EXPECT_TRUE(Texts(EventKind::ServerPrint).empty());
        EXPECT_NEAR(atof(sim::CvarText("mp_timelimit").c_str()), c.newLimit, 1e-4);
        // The prematch is left at 0.16 minutes rather than 0.
        EXPECT_NEAR(atof(sim::CvarText("tfc_clanbattle_prematch").c_str()), 0.16, 1e-6);
        EXPECT_TRUE(Texts(EventKind::ClientPrint).empty());
    }
}

}  // namespace

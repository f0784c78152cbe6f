// The map vote's server-log lines: the choices when it opens, the result and
// every choice's votes when it closes.
#include <string>
#include <vector>

#include "tests/support/server_fixture.h"

namespace {

// Checks the server-log lines the map vote writes, on a 3-minute map with three players on one
// team. Each row opens the vote, checks that the only "Map vote " line so far is the opening line
// listing the choices, casts that row's ballots, and then checks for one closing line. The closing
// line gives the winner, or "no winner", followed by every choice's count in list order, including
// zeros. With an empty list, both lines say so and a ballot counts for nothing.
class VoteLog : public ServerFixture {
protected:
    // Matching on "Map vote " with a trailing space keeps only these open and close lines out of
    // the server log.
    static std::vector<std::string> VoteLines() {
        std::vector<std::string> lines;
        for (const std::string &line : Texts(sim::EventKind::ServerLog))
            if (line.rfind("Map vote ", 0) == 0) lines.push_back(line);
        return lines;
    }
};

TEST_F(VoteLog, OpenedWithTheChoicesClosedWithTheResultAndEveryCount) {
    struct Case {
        const char *list;
        std::vector<std::pair<int, const char *>> ballots;  // player slot, command
        std::vector<std::string> lines;
    } cases[] = {
        {"extend;well;dustbowl",
         {{1, "menuselect 2"}, {2, "menuselect 2"}, {3, "menuselect 1"}},
         {"Map vote opened: \"extend\" \"well\" \"dustbowl\"\n",
          "Map vote closed: \"well\" won; votes: \"extend\" 1, \"well\" 2, \"dustbowl\" 0\n"}},
        {"extend",
         {{2, "menuselect 1"}},
         {"Map vote opened: \"extend\"\n", "Map vote closed: \"extend\" won; votes: \"extend\" 1\n"}},
        {"extend;well",
         {},
         {"Map vote opened: \"extend\" \"well\"\n", "Map vote closed: no winner; votes: \"extend\" 0, \"well\" 0\n"}},
        {"",
         {{1, "menuselect 1"}},  // no choice to vote for
         {"Map vote opened: no choices\n", "Map vote closed: no winner; votes: none\n"}},
    };
    sim::SetCvar("corvid_mapvote", "1");
    // The players connect once; they stay across each row's StartMap, and only their team is set
    // again.
    for (int i = 1; i <= 3; i++) Connect(i, "p" + std::to_string(i), 10 + i);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.list);
        sim::SetCvar("corvid_mapvotelist", c.list);
        StartMap("2fort", 3);
        for (int i = 1; i <= 3; i++) SetTeam(i, 1);
        ClearEvents();
        // Under 3 minutes, 61 s of play leaves 119 s, which opens the vote; 24 more seconds take
        // it past the point where it is counted.
        Frames(61.0f, 0.5f);  // 119 s left: open
        EXPECT_EQ(VoteLines(), std::vector<std::string>{c.lines[0]});
        for (const auto &[slot, command] : c.ballots) sim::PlayerCommand(slot, command);
        Frames(24.0f, 0.5f);  // counted
        EXPECT_EQ(VoteLines(), c.lines);
    }
}

}  // namespace

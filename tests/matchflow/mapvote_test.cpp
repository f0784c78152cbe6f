// Map vote: menus, ballots, the tally and its three outcomes, driven through
// the server frames with the game clock running.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "matchflow/mapvote.h"
#include "tests/support/in_process.h"
#include "tests/support/server_fixture.h"

using sim::EventKind;

namespace {

struct Ballot {
    int index;
    int team;
    const char *line;
};

class MapVote : public ServerFixture {
protected:
    void SetUp() override {
        ServerFixture::SetUp();
        sim::SetCvar("corvid_mapvote", "1");
        for (int i = 1; i <= 6; i++) Connect(i, "p" + std::to_string(i), 10 + i);
    }
    static void TeamsAll(int team) {
        for (int i = 1; i <= 6; i++) SetTeam(i, team);
    }
    // A 3-minute map: the vote opens at 61 s on the level's clock (119 s left)
    // and is counted once fewer than 97 s are left, at 84 s.
    static void OpenVote(const std::string &list) {
        sim::SetCvar("corvid_mapvotelist", list.c_str());
        StartMap("2fort", 3);
        TeamsAll(1);
        ClearEvents();
        Frames(61.0f, 0.5f);
    }
    static std::vector<const sim::Event *> Menus(int index) {
        std::vector<const sim::Event *> menus;
        for (const sim::Event *event : PluginMessages("ShowMenu"))
            if (event->player == index) menus.push_back(event);
        return menus;
    }
    static std::string MenuText(int index) {
        std::string text;
        for (const sim::Event *event : Menus(index)) text += event->items.at(3).text;
        return text;
    }
    static std::vector<std::string> ServerCommands() { return Texts(EventKind::ServerCommand); }
};

TEST_F(MapVote, TallyTiesAndIgnoredBallots) {
    struct Case {
        const char *name;
        std::vector<Ballot> ballots;
        const char *result;
    } cases[] = {
        {"first to reach the tied count wins",
         {{1, 1, "menuselect 1"}, {2, 1, "menuselect 2"}, {3, 2, "menuselect 2"}, {4, 2, "menuselect 1"}},
         "Corvid: Switching to 2fort in 10 seconds...\n"},
        {"counted in entity-index order",
         {{5, 1, "menuselect 1"}, {3, 1, "menuselect 2"}},
         "Corvid: Switching to 2fort in 10 seconds...\n"},
        {"nobody voted", {}, "Corvid: No map won. Defaulting to mapcycle...\n"},
        {"a ballot cannot be changed",
         {{1, 1, "menuselect 3"}, {1, 1, "menuselect 2"}, {2, 1, "menuselect 2"}},
         "Corvid: Switching to well in 10 seconds...\n"},
        {"ballots that do not count",
         {{1, 1, "menuselect 0"},
          {2, 1, "menuselect 10"},
          {3, 1, "menuselect 4"},  // beyond the three choices shown
          {4, 1, "menuselect 2 2"},
          {5, 1, "menuselect abc"},
          {6, 0, "menuselect 2"},  // spectator
          {1, 1, "MenuSelect 2"},
          {2, 1, "menuselect -1"}},
         "Corvid: No map won. Defaulting to mapcycle...\n"},
        {"leading digits count", {{1, 1, "menuselect 3abc"}}, "Corvid: Switching to well in 10 seconds...\n"},
        {"extend", {{6, 4, "menuselect 1"}}, "Corvid: Extending map 3 more minutes...\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OpenVote("extend;2fort;well");
        ASSERT_EQ(Menus(1).size(), 1u);
        for (const Ballot &ballot : c.ballots) {
            SetTeam(ballot.index, ballot.team);
            // A ballot never takes the command: the game still handles it.
            EXPECT_EQ(sim::PlayerCommand(ballot.index, ballot.line), MRES_IGNORED);
            EXPECT_TRUE(GameSaw(std::string("ClientCommand ") + ballot.line, ballot.index));
        }
        Frames(21.0f, 0.5f);
        EXPECT_TRUE(ChatLines().empty());  // not counted yet at 97 s left
        Frames(2.0f, 0.5f);
        EXPECT_EQ(ChatLines(), std::vector<std::string>{std::string("0:") + c.result});
    }
}

TEST_F(MapVote, BallotsOutsideAnOpenVoteAreIgnored) {
    sim::SetCvar("corvid_mapvotelist", "extend;2fort");
    StartMap("2fort", 3);
    TeamsAll(1);
    sim::PlayerCommand(1, "menuselect 2");  // before the vote
    Frames(61.0f, 0.5f);
    Frames(25.0f, 0.5f);
    EXPECT_EQ(ChatLines(), std::vector<std::string>{"0:Corvid: No map won. Defaulting to mapcycle...\n"});
    ClearEvents();
    sim::PlayerCommand(2, "menuselect 2");  // after the count: no second result
    Frames(20.0f, 0.5f);
    EXPECT_TRUE(ChatLines().empty());
}

TEST_F(MapVote, MenuTextAndKeys) {
    std::string eleven, elevenMenu = "Corvid Map Vote\n\n";
    for (int i = 1; i <= 11; i++) eleven += (i > 1 ? ";m" : "m") + std::to_string(i);
    for (int i = 1; i <= 8; i++) elevenMenu += std::to_string(i) + ". m" + std::to_string(i) + "\n";
    elevenMenu += "9. m11\n";

    std::string longChoice(300, 'c');
    std::string longList;
    for (int i = 0; i < 9; i++) longList += (i ? ";" : "") + std::string(120, static_cast<char>('a' + i));
    std::string cutList = longList.substr(0, 1023), longListMenu = "Corvid Map Vote\n\n";
    for (int i = 0; i < 9; i++) longListMenu += std::to_string(i + 1) + ". " + cutList.substr(i * 121, 120) + "\n";

    struct Case {
        std::string list, menu;
        int keys;
    } cases[] = {
        {"extend", "Corvid Map Vote\n\n1. extend\n", 1},
        {";;2fort;;;well;", "Corvid Map Vote\n\n1. 2fort\n2. well\n", 3},
        {"", "Corvid Map Vote\n\n", 0},
        {eleven, elevenMenu, 511},
        {"extend;" + longChoice, "Corvid Map Vote\n\n1. extend\n2. " + longChoice.substr(0, 255) + "\n", 3},
        {longList, longListMenu, 511},
    };
    // Every name above is a map this server has: only the menu is tested here.
    for (int i = 1; i <= 11; i++) sim::E().validMaps.push_back("m" + std::to_string(i));
    sim::E().validMaps.push_back(longChoice.substr(0, 255));
    for (int i = 0; i < 9; i++) sim::E().validMaps.push_back(cutList.substr(i * 121, 120));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.list.substr(0, 40));
        OpenVote(c.list);
        SetTeam(6, 0);
        EXPECT_EQ(MenuText(1), c.menu);
        ASSERT_FALSE(Menus(1).empty());
        for (const sim::Event *menu : Menus(1)) {
            EXPECT_EQ(menu->msgDest, MSG_ONE);
            EXPECT_EQ(menu->items.at(0).number, c.keys);
            EXPECT_EQ(menu->items.at(1).number, 20);
        }
    }
    // Spectators are shown nothing.
    sim::SetCvar("corvid_mapvotelist", "extend");
    StartMap("2fort", 3);
    TeamsAll(1);
    SetTeam(6, 0);
    ClearEvents();
    Frames(61.0f, 0.5f);
    EXPECT_EQ(Menus(1).size(), 1u);
    EXPECT_TRUE(Menus(6).empty());
}

// A slot whose player left keeps his team on its edict, but no client is
// there: the engine stops the server on a menu sent to it.
TEST_F(MapVote, MenusGoOnlyToConnectedClients) {
    sim::SetCvar("corvid_mapvotelist", "2fort;well");
    StartMap("2fort", 3);
    TeamsAll(1);
    sim::ServerDisconnect(5, "left the game");
    sim::EdictOf(5)->v.classname = sim::AllocString("player");
    SetTeam(5, 1);
    ClearEvents();
    Frames(61.0f, 0.5f);
    EXPECT_EQ(Menus(1).size(), 1u);
    EXPECT_TRUE(Menus(5).empty());
}

TEST_F(MapVote, LongMenuArrivesInPiecesOf176) {
    std::string list;
    for (int i = 0; i < 4; i++) {
        list += (i ? ";" : "") + std::string(60, static_cast<char>('a' + i));
        sim::E().validMaps.push_back(std::string(60, static_cast<char>('a' + i)));
    }
    OpenVote(list);
    std::vector<const sim::Event *> pieces = Menus(1);
    ASSERT_EQ(pieces.size(), 2u);  // 17 + 4 * 64 = 273 characters
    EXPECT_EQ(pieces[0]->items.at(2).number, 1);
    EXPECT_EQ(pieces[0]->items.at(3).text.size(), 176u);
    EXPECT_EQ(pieces[1]->items.at(2).number, 0);
    EXPECT_EQ(pieces[1]->items.at(3).text.size(), 273u - 176u);
    EXPECT_EQ(MenuText(1).substr(0, 20), "Corvid Map Vote\n\n1. ");
}

TEST_F(MapVote, ExtendTwiceAddsTheStartingLimitEachTime) {
    sim::SetCvar("corvid_mapvotelist", "extend");
    StartMap("2fort", 30);
    TeamsAll(1);
    ClearEvents();
    Frames(1681.0f, 1.0f);  // 119 s left
    ASSERT_EQ(Menus(1).size(), 1u);
    sim::PlayerCommand(1, "menuselect 1");
    Frames(30.0f, 1.0f);
    EXPECT_EQ(ChatLines(), std::vector<std::string>{"0:Corvid: Extending map 30 more minutes...\n"});
    EXPECT_EQ(sim::CvarText("mp_timelimit"), "60");

    // Re-armed: the next vote comes near the new end, 60 minutes into the map.
    Frames(1768.0f, 1.0f);  // 3479 s played
    EXPECT_EQ(Menus(1).size(), 1u);
    Frames(2.0f, 1.0f);
    ASSERT_EQ(Menus(1).size(), 2u);
    sim::PlayerCommand(2, "menuselect 1");
    Frames(30.0f, 1.0f);
    EXPECT_EQ(ChatLines(), (std::vector<std::string>{"0:Corvid: Extending map 30 more minutes...\n",
                                                     "0:Corvid: Extending map 30 more minutes...\n"}));
    EXPECT_EQ(sim::CvarText("mp_timelimit"), "90");
    EXPECT_TRUE(ServerCommands().empty());
}

TEST_F(MapVote, WinningMapChangesTheLevelTenSecondsAfterTheCount) {
    OpenVote("extend;dustbowl");
    sim::PlayerCommand(1, "menuselect 2");
    Frames(23.0f, 0.5f);
    std::vector<const sim::Event *> chat = PluginMessages("SayText");
    ASSERT_EQ(chat.size(), 1u);
    double countedAt = chat[0]->time;
    std::vector<const sim::Event *> intermission = PluginMessages("", SVC_INTERMISSION);
    ASSERT_EQ(intermission.size(), 1u);
    EXPECT_EQ(intermission[0]->msgDest, MSG_ALL);
    EXPECT_TRUE(intermission[0]->items.empty());

    Frames(15.0f, 0.5f);
    std::vector<const sim::Event *> commands = sim::EventsOf(EventKind::ServerCommand);
    ASSERT_EQ(commands.size(), 1u);  // the engine changed the level at once
    EXPECT_EQ(commands[0]->text, "changelevel dustbowl\n");
    EXPECT_GT(commands[0]->time, countedAt + 10.0);
    EXPECT_LE(commands[0]->time, countedAt + 10.5);
    EXPECT_EQ(sim::SV().mapName, "dustbowl");
    EXPECT_EQ(sim::SV().levelChanges, 1);
}

// The winner was a map when the vote started and is gone when the change is
// due: a few changelevel commands a second apart, then the cycle's next map,
// then the current map again, each logged; nobody stays in the intermission.
TEST_F(MapVote, ChangeLevelThatDoesNotHappenIsBoundedThenFallsBack) {
    const std::string lost = "Map vote: the level did not change to \"dustbowl\"; ";
    struct Case {
        const char *name;
        const char *cycle;                   // null: no cycle file
        std::vector<std::string> mapsAfter;  // the server's maps once the vote is counted
        std::vector<std::string> commands;
        std::vector<std::string> logs;
        const char *mapAfter;
    } cases[] = {
        {"the cycle's next map",
         "2fort\nwell\ndustbowl\n",
         {"2fort", "well"},
         {"changelevel dustbowl\n", "changelevel dustbowl\n", "changelevel dustbowl\n", "changelevel well\n"},
         {lost + "changing to \"well\", the next map in the cycle."},
         "well"},
        {"no cycle file: the current map again",
         nullptr,
         {"2fort", "well"},
         {"changelevel dustbowl\n", "changelevel dustbowl\n", "changelevel dustbowl\n", "changelevel 2fort\n"},
         {lost + "restarting the current map \"2fort\"."},
         "2fort"},
        {"the cycle names only the lost map",
         "dustbowl\n",
         {"2fort", "well"},
         {"changelevel dustbowl\n", "changelevel dustbowl\n", "changelevel dustbowl\n", "changelevel 2fort\n"},
         {lost + "restarting the current map \"2fort\"."},
         "2fort"},
        {"nothing left to change to",
         "2fort\nwell\ndustbowl\n",
         {},
         {"changelevel dustbowl\n", "changelevel dustbowl\n", "changelevel dustbowl\n"},
         {lost + "giving up."},
         "2fort"},
    };
    std::string dir = ::testing::TempDir() + "corvid-vote-cycle-" + std::to_string(getpid());
    ASSERT_EQ(system(("mkdir -p '" + dir + "'").c_str()), 0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        sim::E().validMaps = {"2fort", "well", "dustbowl"};
        std::remove((dir + "/mapcycle.txt").c_str());
        if (c.cycle) std::ofstream(dir + "/mapcycle.txt", std::ios::binary) << c.cycle;
        sim::E().gameDir = dir;
        OpenVote("extend;dustbowl");
        sim::PlayerCommand(1, "menuselect 2");
        Frames(23.0f, 0.5f);
        ASSERT_EQ(ChatLines(), std::vector<std::string>{"0:Corvid: Switching to dustbowl in 10 seconds...\n"});
        sim::E().validMaps = c.mapsAfter;
        int levelsBefore = sim::SV().levelChanges;
        ClearEvents();
        Frames(40.0f, 0.5f);

        std::vector<const sim::Event *> sent = sim::EventsOf(EventKind::ServerCommand);
        EXPECT_EQ(ServerCommands(), c.commands);
        for (size_t i = 1; i < sent.size(); i++)
            EXPECT_GE(sent[i]->time - sent[i - 1]->time, CHANGELEVEL_RETRY_SECONDS);  // bounded in rate
        EXPECT_EQ(Texts(EventKind::MetaLog), c.logs);
        EXPECT_EQ(sim::SV().mapName, c.mapAfter);
        EXPECT_EQ(sim::SV().levelChanges - levelsBefore, c.mapsAfter.empty() ? 0 : 1);
    }
    sim::E().gameDir.clear();
}

// Checked once, when the vote starts: a choice the server has no map for, or
// one that would not stay one word of "changelevel", is never offered, so it
// can never win. Each is named in one log line.
TEST_F(MapVote, ChoicesTheServerCannotChangeToAreLeftOut) {
    // Present on the server, so only their characters keep them out.
    for (const char *map : {"dust bowl", "2fort\"x", "well\r", "rock\x01"}) sim::E().validMaps.push_back(map);
    struct Case {
        const char *list;
        const char *menu;
        int keys;
        std::vector<std::string> logs;
    } cases[] = {
        {"extend;well;dustbowl", "Corvid Map Vote\n\n1. extend\n2. well\n3. dustbowl\n", 7, {}},
        {"extend;wel;well;Well",
         "Corvid Map Vote\n\n1. extend\n2. well\n",
         3,
         {"Map vote: left out \"wel\": no such map on this server.",
          "Map vote: left out \"Well\": no such map on this server."}},
        {"dust bowl;2fort\"x;well\r;rock\x01;2fort",
         "Corvid Map Vote\n\n1. 2fort\n",
         1,
         {"Map vote: left out \"dust bowl\": a map name cannot hold blanks, quotes or control characters.",
          "Map vote: left out \"2fort\"x\": a map name cannot hold blanks, quotes or control characters.",
          "Map vote: left out \"well?\": a map name cannot hold blanks, quotes or control characters.",
          "Map vote: left out \"rock?\": a map name cannot hold blanks, quotes or control characters."}},
        {"gone;extended",
         "Corvid Map Vote\n\n",
         0,
         {"Map vote: left out \"gone\": no such map on this server.",
          "Map vote: left out \"extended\": no such map on this server."}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.list);
        OpenVote(c.list);
        EXPECT_EQ(MenuText(1), c.menu);
        for (const sim::Event *menu : Menus(1)) EXPECT_EQ(menu->items.at(0).number, c.keys);
        EXPECT_EQ(Texts(EventKind::MetaLog), c.logs);
    }
}

TEST_F(MapVote, NoVoteWhileTheMapHasNoTimeLimit) {
    struct Case {
        float minutes;
        bool votes;
    } cases[] = {{0.0f, false}, {-5.0f, false}, {0.5f, true}, {30.0f, false}, {1.5f, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.minutes);
        sim::SetCvar("corvid_mapvotelist", "extend;well");
        StartMap("2fort", c.minutes);
        TeamsAll(1);
        ClearEvents();
        Frames(60.0f, 0.5f);
        EXPECT_EQ(Menus(1).empty(), !c.votes);
        // Never counted either: no result, no level change.
        if (!c.votes) EXPECT_TRUE(ChatLines().empty());
    }
}

TEST_F(MapVote, NoVoteInTheFirstThreeSecondsAndOnlyWhenSwitchedToOne) {
    struct Case {
        const char *mapvote;
        bool runs;
    } cases[] = {{"1", true}, {"1.5", true}, {"2", false}, {"0", false}, {"0.9", false}, {"-1", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mapvote);
        sim::SetCvar("corvid_mapvote", c.mapvote);
        sim::SetCvar("corvid_mapvotetime", "2000");  // time left is below it from the start
        StartMap("2fort", 30);
        double start = sim::E().globals.time;
        TeamsAll(1);
        ClearEvents();
        Frames(5.0f, 0.5f);
        std::vector<const sim::Event *> menus = Menus(1);
        if (!c.runs) {
            EXPECT_TRUE(menus.empty());
            continue;
        }
        ASSERT_EQ(menus.size(), 1u);
        EXPECT_GT(menus[0]->time - start, 3.0);
        EXPECT_LE(menus[0]->time - start, 3.5);
    }
}

TEST_F(MapVote, RunsAndCountsWithThePluginSwitchedOff) {
    sim::SetCvar("corvid_options", "-1");
    OpenVote("extend;well");
    ASSERT_EQ(Menus(1).size(), 1u);
    sim::PlayerCommand(2, "menuselect 2");
    Frames(25.0f, 0.5f);
    EXPECT_EQ(ChatLines(), std::vector<std::string>{"0:Corvid: Switching to well in 10 seconds...\n"});
}

TEST_F(MapVote, LongWinningNameIsCutBeforeTheLineEnd) {
    const std::string name(255, 'w');
    sim::E().validMaps.push_back(name);
    OpenVote("extend;" + name);
    sim::PlayerCommand(1, "menuselect 2");
    Frames(35.0f, 0.5f);
    std::vector<std::string> commands = ServerCommands();
    ASSERT_FALSE(commands.empty());
    // The command still ends its line, so nothing after it runs on the same line.
    EXPECT_EQ(commands[0], "changelevel " + name.substr(0, 242) + "\n");
    EXPECT_EQ(commands[0].size(), 255u);
}

// Absurd values of the game's variables saturate instead of wrapping round:
// a time left of -3e9 does not make the vote end wrap to the top of the int
// range (which would count the vote in the frame it opened), and "extend"
// under a limit of 3e9 minutes keeps the largest limit.
TEST(MapVoteValues, AbsurdTimesSaturate) {
    struct Case {
        const char *timeLeft;      // when the vote opens, under a 30-minute limit
        const char *limitAtCount;  // mp_timelimit when "extend" wins
        int startLimit;
        int voteEnd;
        const char *newLimit;
    } cases[] = {
        {"100", "30", 30, 78, "60"},
        {"-3e9", "3e9", 30, INT_MIN, "2147483647"},
        {"-2147483640", "2147483000", 1000, INT_MIN, "2147483647"},
        {"-5", "-3e9", -30, -27, "-2147483648"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.timeLeft) + " " + c.limitAtCount);
        std::string error;
        ASSERT_TRUE(corvid_test::AttachInProcess(8, &error)) << error;
        sim::StartMap("2fort", 30);
        sim::ConnectPlayer(1, sim::ConnectOptions{"Alice"})->v.team = 1;
        sim::SetCvar("corvid_mapvote", "1");
        sim::SetCvar("corvid_mapvotelist", "extend");
        sim::SetCvar("mp_timelimit", "30");
        sim::SetCvar("mp_timeleft", c.timeLeft);
        sim::E().globals.time += VOTE_HOLD_OFF_SECONDS + 1.0f;
        RunMapVoteFrame();
        EXPECT_EQ(mapVoteState, MAPVOTE_VOTING);  // open, and not counted in the same frame
        EXPECT_EQ(voteEndTime, c.voteEnd);
        sim::PlayerCommand(1, "menuselect 1");
        sim::SetCvar("mp_timelimit", c.limitAtCount);
        mapStartTimeLimit = c.startLimit;
        CountMapVotes();
        EXPECT_EQ(mapVoteState, MAPVOTE_DONE);
        EXPECT_EQ(sim::CvarText("mp_timelimit"), c.newLimit);
        sim::UnloadPlugin();
    }
}

}  // namespace

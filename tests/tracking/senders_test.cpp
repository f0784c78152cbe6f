// HUD text and chat senders: the bytes on the wire.
#include "tests/tracking/harness.h"

#include <cstring>

#include "senders/senders.h"
#include "tracking/messages.h"

class Senders : public InProcess {
protected:
    void SetUp() override {
        InProcess::SetUp();
        sim::StartMap("2fort", 30);
        player = JoinTeam(1, "blue1", 1);
        sim::E().events.clear();
    }
    const sim::Event &Only() {
        std::vector<const sim::Event *> sent = PluginMessages();
        EXPECT_EQ(sent.size(), 1u);
        static sim::Event none;
        return sent.empty() ? none : *sent.back();
    }
    edict_t *player = nullptr;
};

static std::vector<int> Numbers(const sim::Event &message) {
    std::vector<int> numbers;
    for (const sim::MessageItem &item : message.items)
        if (item.kind != sim::MessageItem::String) numbers.push_back(item.number);
    return numbers;
}

TEST_F(Senders, DefaultBlockOnTheWire) {
    hudtextparms_t params = defaultHudTextParams;
    params.x = -1.0f;
    params.y = 0.5f;
    params.channel = 12;
    SendHudText(player, params, "hello");
    const sim::Event &message = Only();
    EXPECT_EQ(message.msgDest, MSG_ONE);
    EXPECT_EQ(message.msgType, SVC_TEMPENTITY);
    EXPECT_EQ(message.player, 1);
    // Shorts are shown as the engine keeps them (signed 16 bits): 65535 is -1.
    EXPECT_EQ(Numbers(message), (std::vector<int>{29, 12, -8192, 4096, 0, 100, 100, 100, 0, 0, 0, 0, 0, 0, 0,
                                                  static_cast<short>(65535)}));
    EXPECT_EQ(message.items.back().kind, sim::MessageItem::String);
    EXPECT_EQ(message.items.back().text, "hello");
}

TEST_F(Senders, PositionsScaleTruncateAndClamp) {
    const struct {
        float value;
        int wire;     // x = value
        int negated;  // y = -value
    } cases[] = {{0.01f, 81, -81},          {-1.0f, -8192, 8192},  {0.5f, 4096, -4096},    {-0.0001f, 0, 0},
                 {3.99999f, 32767, -32767}, {4.0f, 32767, -32768}, {10.0f, 32767, -32768}, {-10.0f, -32768, 32767}};
    for (const auto &row : cases) {
        SCOPED_TRACE(row.value);
        sim::E().events.clear();
        hudtextparms_t params = defaultHudTextParams;
        params.x = row.value;
        params.y = -row.value;
        SendHudText(player, params, "t");
        std::vector<int> numbers = Numbers(Only());
        ASSERT_EQ(numbers.size(), 16u);
        EXPECT_EQ(numbers[2], row.wire);
        EXPECT_EQ(numbers[3], row.negated);
    }
}

TEST_F(Senders, TimesClampToTheUnsignedRange) {
    hudtextparms_t params = defaultHudTextParams;
    params.fadeinTime = -1.0f;  // below 0
    params.fadeoutTime = 0.5f;  // 128
    params.holdTime = 256.0f;   // 65536: one above
    SendHudText(player, params, "t");
    std::vector<int> numbers = Numbers(Only());
    ASSERT_EQ(numbers.size(), 16u);
    EXPECT_EQ(numbers[13], 0);
    EXPECT_EQ(numbers[14], 128);
    EXPECT_EQ(numbers[15] & 0xFFFF, 65535);
}

TEST_F(Senders, EffectTwoCarriesTheEffectTime) {
    for (int effect : {0, 1, 2}) {
        SCOPED_TRACE(effect);
        sim::E().events.clear();
        hudtextparms_t params = defaultHudTextParams;
        params.effect = effect;
        params.fxTime = 0.25f;
        SendHudText(player, params, "t");
        std::vector<int> numbers = Numbers(Only());
        ASSERT_EQ(numbers.size(), effect == 2 ? 17u : 16u);
        if (effect == 2) EXPECT_EQ(numbers[16], 64);
    }
}

TEST_F(Senders, LongTextsAreCutAt511) {
    const struct {
        size_t length;
        size_t sent;
    } cases[] = {{511, 511}, {512, 511}, {600, 511}, {1, 1}};
    for (const auto &row : cases) {
        SCOPED_TRACE(row.length);
        sim::E().events.clear();
        std::string text(row.length, 'a');
        text[0] = 'b';
        SendHudText(player, defaultHudTextParams, text.c_str());
        EXPECT_EQ(Only().items.back().text, text.substr(0, row.sent));
    }
}

TEST_F(Senders, NothingForEmptyTextOrNoPlayer) {
    SendHudText(player, defaultHudTextParams, "");
    SendHudText(player, defaultHudTextParams, nullptr);
    SendHudText(nullptr, defaultHudTextParams, "x");
    EXPECT_TRUE(PluginMessages().empty());
}

// A message to one client stops the real server unless that is a connected
// client: an empty slot (whatever the game left on it) or another entity gets nothing.
TEST_F(Senders, HudTextOnlyToConnectedClients) {
    edict_t *emptySlot = sim::EdictOf(2);
    emptySlot->v.classname = sim::AllocString("player");
    edict_t *grenade = sim::CreateEntity("normalgrenade");
    SendHudText(emptySlot, defaultHudTextParams, "x");
    SendHudText(grenade, defaultHudTextParams, "x");
    EXPECT_TRUE(PluginMessages().empty());
}

TEST_F(Senders, SayTextFromPlayerAndServer) {
    SayTextFromPlayer("blue1 was kicked %s\n", player);
    SayTextFromServer("vote started\n");
    std::vector<const sim::Event *> sent = PluginMessages();
    ASSERT_EQ(sent.size(), 2u);
    for (const sim::Event *message : sent) {
        EXPECT_EQ(message->msgName, "SayText");
        EXPECT_EQ(message->msgDest, MSG_ALL);
        ASSERT_EQ(message->items.size(), 2u);
    }
    EXPECT_EQ(sent[0]->items[0].number, 1);
    EXPECT_EQ(sent[0]->items[1].text, "blue1 was kicked %s\n");
    EXPECT_EQ(sent[1]->items[0].number, 0);
    EXPECT_EQ(sent[1]->items[1].text, "vote started\n");
}

TEST_F(Senders, SayTextOnlyFromValidClients) {
    edict_t *thing = sim::CreateEntity("info_target");
    player->v.flags |= FL_KILLME;
    SayTextFromPlayer("x", player);
    SayTextFromPlayer("x", thing);
    SayTextFromPlayer("x", nullptr);
    EXPECT_TRUE(PluginMessages().empty());
    EXPECT_FALSE(IsValidClient(player));
    player->v.flags &= ~FL_KILLME;
    EXPECT_TRUE(IsValidClient(player));
    player->free = 1;
    EXPECT_FALSE(IsValidClient(player));
}

// Before any game message the SayText number is unknown: it is looked up
// then; with no such message registered nothing goes out at all.
TEST_F(Senders, SayTextNeedsTheGamesNumber) {
    memset(&userMsgIds, 0, sizeof(userMsgIds));
    SayTextFromServer("first");
    ASSERT_EQ(PluginMessages().size(), 1u);
    EXPECT_EQ(PluginMessages()[0]->msgName, "SayText");
    sim::E().events.clear();
    memset(&userMsgIds, 0, sizeof(userMsgIds));
    sim::E().userMessages.clear();
    SayTextFromServer("lost");
    EXPECT_TRUE(PluginMessages().empty());
}

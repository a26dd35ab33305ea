/*
 * Runs short scripts frame by frame and checks who speaks, what is shown, where the focus goes and
 * how long it lasts. A speech sets whoIsSpeaking, currentMessage and, unless locked, focusActor in
 * gScript, while its talk timer and sound reach the recording context as log entries. Frame
 * lengths are chosen to fall on either side of a timer's end. Sound lengths and answers must be in
 * the context before the script or dialogue that needs them.
 */
#include "tests/core/script/script_test_base.h"

#include <string>

namespace {

using SpeechTest = ScriptTest;

struct LengthRow {
    const char* name;
    float override_; // sayTimeOverride
    const char* sound;
    double soundLength; // the sound layer's answer (-1 unknown)
    const char* text;
    float length;
    // True where a playSpeech entry must follow the talk timer in the log.
    bool plays;
};

// The rules apply in order: an override of zero or more, then a sound that is itself a number of
// seconds, then the sound's known length, then the text's length. The first two play no sound; the
// fourth still asks for it, although its length is unknown. The talk timer is set in every row,
// even for 0 seconds.
TEST_F(SpeechTest, TheLengthOfASpeechFollowsItsFourRules) {
    const LengthRow rows[] = {
        {"the override wins", 2.0f, "hello.wav", 5.0, "Hi", 2.0f, false},
        {"a zero override", 0.0f, "hello.wav", 5.0, "Hi", 0.0f, false},
        {"a number instead of a sound", -1.0f, "1.5", 5.0, "Hi", 1.5f, false},
        {"the sound's length", -1.0f, "hello.wav", 5.0, "Hi", 5.0f, true},
        // 20 characters: 20 x 0.03 + 0.4 seconds.
        {"the text's length", -1.0f, "nosuch.wav", -1.0, "Twenty characters ok", 1.0f, true},
        {"an empty text", -1.0f, "nosuch.wav", -1.0, "", 0.4f, true},
    };
    for (const LengthRow& row : rows) {
        SCOPED_TRACE(row.name);
        context.log.clear();
        context.lengths.clear();
        if (row.soundLength >= 0.0) context.lengths[row.sound] = row.soundLength;
        gScript.sayTimeOverride = row.override_;
        // Put back to the hero for each row, so that the move to Ann is seen anew.
        gScript.focusActor = doc;
        EXPECT_FLOAT_EQ(gScript.startSpeech("Ann", row.sound, row.text), row.length);
        EXPECT_EQ(gScript.whoIsSpeaking, ann);
        EXPECT_EQ(gScript.focusActor, ann);
        EXPECT_STREQ(gScript.currentMessage, row.text);
        char talk[64];
        std::snprintf(talk, sizeof talk, "setTalkTimer Ann %g", static_cast<double>(row.length));
        EXPECT_EQ(context.logText(),
                  row.plays ? std::string(talk) + "; playSpeech " + row.sound : std::string(talk));
    }
}

// The first frame's time already counts: after 0.2 and 0.4 seconds the 0.5 second speech still
// runs, and at 0.6 it ends. The next command runs in that same third frame.
TEST_F(SpeechTest, SayWaitsItsLengthThenForgetsTheSpeaker) {
    context.lengths["hello.wav"] = 0.5;
    load({"say(Ann, hello.wav, Hello, Doc.)", "incCounter(after)", "end"});
    frame(0.2f);
    EXPECT_STREQ(gScript.currentMessage, "Hello, Doc.");
    EXPECT_EQ(gScript.whoIsSpeaking, ann);
    EXPECT_EQ(gScript.focusActor, ann);
    EXPECT_EQ(gScript.focusChanged, 1);
    EXPECT_EQ(context.logText(), "setTalkTimer Ann 0.5; playSpeech hello.wav");
    frame(0.2f);
    EXPECT_EQ(context.log.size(), 2u); // the speech starts once
    frame(0.2f);
    EXPECT_STREQ(gScript.currentMessage, "");
    EXPECT_EQ(gScript.whoIsSpeaking, nullptr);
    EXPECT_EQ(gEventList.getCounter("after"), 1);
}

// The 3 is a length in place of a sound, so only the talk timer is logged. The counter rises in
// the first frame although the speech lasts far longer.
TEST_F(SpeechTest, StartSayGoesOnAtOnceAndALockedFocusStays) {
    load({"lockFocusActor(TRUE)", "startSay(Ann, 3, Quick)", "incCounter(after)", "end"});
    // The fixture's reset does not touch this flag, so it is cleared by hand before the check.
    gScript.focusChanged = 0;
    frame(0.1f);
    EXPECT_EQ(gEventList.getCounter("after"), 1);
    EXPECT_EQ(gScript.whoIsSpeaking, ann);
    EXPECT_EQ(gScript.focusActor, doc);
    EXPECT_EQ(gScript.focusChanged, 0);
    EXPECT_EQ(context.logText(), "setTalkTimer Ann 3");
}

TEST_F(SpeechTest, ASpeakerWhoDiesLosesHisVoice) {
    context.lengths["long.wav"] = 10.0;
    load({"say(Ann, long.wav, Aargh)", "end"});
    frame();
    // Set only after the speech has begun; 0.4 of its 10 seconds have passed when the death is
    // noticed, so the stop cannot come from its normal end.
    context.answers["deathState Ann"] = 1;
    frame();
    EXPECT_EQ(context.log.back(), "stopSfx 65");
}

// One step runs one command here, which lets the state be checked between them. Naming a speaker
// moves the focus too, and an empty name clears both. An empty override goes back to -1, the value
// that lets a speech find its own length.
TEST_F(SpeechTest, FocusAndSpeakerCommands) {
    load({"setSpeaker(Ann)", "setFocusActor(Door1)", "setSpeaker()", "setSayTimeOverride(2)", "end"});
    gScript.focusChanged = 0;
    float budget = 1.0f;
    gScript.step(budget);
    EXPECT_EQ(gScript.whoIsSpeaking, ann);
    EXPECT_EQ(gScript.focusActor, ann);
    EXPECT_EQ(gScript.focusChanged, 1);
    gScript.focusChanged = 0;
    gScript.step(budget);
    EXPECT_EQ(gScript.focusActor, door);
    EXPECT_EQ(gScript.focusChanged, 1);
    gScript.step(budget);
    EXPECT_EQ(gScript.whoIsSpeaking, nullptr);
    EXPECT_EQ(gScript.focusActor, nullptr);
    gScript.step(budget);
    EXPECT_FLOAT_EQ(gScript.sayTimeOverride, 2.0f);
    load({"setSayTimeOverride()", "end"});
    gScript.sayTimeOverride = 2.0f;
    frame();
    EXPECT_FLOAT_EQ(gScript.sayTimeOverride, -1.0f);
}

// A plain display does not wait, so the first text is replaced within the frame. The timed one
// splits at its first comma only and gives way at 0.4 seconds, past its 0.3. The last text stays
// after the script has ended.
TEST_F(SpeechTest, DisplaysShowAndTimedOnesClear) {
    load({"display( Look out! )", "timedDisplay(0.3, Three, two, one)", "display(done)", "end"});
    frame(0.2f);
    EXPECT_STREQ(gScript.currentMessage, "Three, two, one");
    frame(0.2f);
    EXPECT_STREQ(gScript.currentMessage, "done");
}

class DialogueTest : public ScriptTest {
  protected:
    // The file answer must exist before a test calls load, because the record's sound name is
    // chosen while the dialogue is read.
    void SetUp() override {
        context.answers["file sound\\intro1.wav"] = 1000;
        context.lengths["intro1.wav"] = 0.5;
        dialog = dialogText({{"intro1", "Ann", "Welcome, Doc."}, {"narrator", "", "Years passed."}});
    }
    std::string dialog;
};

TEST_F(DialogueTest, DbSayPlaysTheRecordsSoundAndText) {
    load({"dbSay(intro1)", "end"}, dialog);
    frame(0.2f);
    EXPECT_STREQ(gScript.currentMessage, "Welcome, Doc.");
    EXPECT_EQ(context.logText(), "setTalkTimer Ann 0.5; playSpeech intro1.wav");
}

// A failed lookup does not stop the script: a notice naming the key becomes the text.
TEST_F(DialogueTest, AMissingKeyIsSpokenByTheHero) {
    load({"dbStartSay(lost)", "end"}, dialog);
    frame(0.2f);
    EXPECT_STREQ(gScript.currentMessage, "[Can't find lost in database]");
    EXPECT_EQ(gScript.whoIsSpeaking, doc);
    // 29 characters: 0.87 + 0.4 seconds; the key is the sound.
    EXPECT_EQ(context.logText(), "setTalkTimer Doc 1.27; playSpeech lost");
}

// Speaking needs an actor and showing does not, so the same record stops the first script with a
// box and works in the second.
TEST_F(DialogueTest, ARecordWithoutSpeakerCannotBeSaidButCanBeShown) {
    load({"dbSay(narrator)", "end"}, dialog);
    frame();
    EXPECT_EQ(context.boxText(), "Error: Error processing script.\nLine: 1\nText: dbSay(narrator)\n"
                                 "What's wrong: Must specify actor name\n");
    // load clears the log but not the boxes, so the first script's error must go before the final
    // check.
    context.boxes.clear();
    // The key comes first and the seconds second, the reverse of timedDisplay.
    load({"dbTimedDisplay(narrator, 0.3)", "incCounter(n)", "end"}, dialog);
    frame(0.2f);
    EXPECT_STREQ(gScript.currentMessage, "Years passed.");
    frame(0.2f);
    EXPECT_STREQ(gScript.currentMessage, "");
    EXPECT_EQ(gEventList.getCounter("n"), 1);
    EXPECT_TRUE(context.boxes.empty());
}

} // namespace

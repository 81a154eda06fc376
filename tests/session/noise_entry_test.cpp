// The noise-level entry's handlers on a model of the two controls as the classic toolkit has
// them: a box of at most two characters and a scroll bar from 0 to 99, each raising its Change
// only when the program or the user alters its text or value.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "session/main_window.h"
#include "session/noise_entry.h"
#include "session_test_support.h"

namespace mnemora::session {
namespace {

class NoiseEntry : public ::testing::Test {
  protected:
    testing::Fresh fresh_;
    std::string box_;
    int bar_ = 0;
    std::vector<std::string> messages_;
    int noiseApplied_ = 0;

    MainWindow& Window() { return fresh_.main; }
    NoiseEntryView View() {
        return {[this](int value) { SetBar(value); },
                [this](const std::string& text) { SetBox(text); }};
    }
    void SetBox(const std::string& text) {
        if (text != box_) {
            box_ = text;
            NoiseBoxChanged(Window(), box_, View());
        }
    }
    void SetBar(int value) {
        if (value != bar_) {
            bar_ = value;
            NoiseBarChanged(Window(), bar_, View());
        }
    }
    // A key typed at the end of the box: KeyPress first, then the character if it has room.
    void Type(char c) {
        switch (NoiseKeyOf(c)) {
            case NoiseKey::Accept:
                break;
            case NoiseKey::ApplyNoise:
                ++noiseApplied_;
                return;
            case NoiseKey::Refuse:
                messages_.push_back(NotANumberText);
                NoiseKeyRefused(Window());
                break;
        }
        if (box_.size() < 2) {
            SetBox(box_ + c);
        }
    }
    void Type(const std::string& text) {
        for (const char c : text) {
            Type(c);
        }
    }
    void Backspace() {
        if (!box_.empty()) {
            SetBox(box_.substr(0, box_.size() - 1));
        }
    }
};

TEST_F(NoiseEntry, TheScrollBarsArrowsStepTheLevelShownInTheBox) {
    SetBar(bar_ + 1);
    EXPECT_EQ(Window().NoiseLevel, 1);
    EXPECT_EQ(box_, "1");
}

TEST_F(NoiseEntry, TypedDigitsSetTheLevelAndTheScrollBar) {
    Type("7");
    EXPECT_EQ(Window().NoiseLevel, 7);
    EXPECT_EQ(bar_, 7);
    EXPECT_TRUE(messages_.empty());
}

TEST_F(NoiseEntry, ALeadingZeroIsRewrittenUnlessTheBarStandsThereAlready) {
    Type("07");
    EXPECT_EQ(box_, "7");
    EXPECT_EQ(Window().NoiseLevel, 7);
    // A 0 typed before the 7, the bar at 7 already.
    ASSERT_EQ(NoiseKeyOf('0'), NoiseKey::Accept);
    SetBox("0" + box_);
    EXPECT_EQ(box_, "07");
    EXPECT_EQ(Window().NoiseLevel, 7);
    EXPECT_EQ(bar_, 7);
}

TEST_F(NoiseEntry, AnEmptyBoxIsLevelZeroWithTheBarWhereItWas) {
    Type("4");
    Backspace();
    EXPECT_EQ(box_, "");
    EXPECT_EQ(Window().NoiseLevel, 0);
    EXPECT_EQ(bar_, 4);
}

TEST_F(NoiseEntry, ARefusedKeyIsUndoneAfterItsMessage) {
    Type("5");
    Type('x');
    EXPECT_EQ(messages_, std::vector<std::string>{"not a number"});
    EXPECT_EQ(box_, "5");
    EXPECT_EQ(Window().NoiseLevel, 5);
    EXPECT_EQ(Window().NoiseEntryOk, 1);
}

TEST_F(NoiseEntry, ARefusedKeyInAFullBoxUndoesTheNextTypedChangeButNotTheBars) {
    Type("12");
    Type('-');
    EXPECT_EQ(box_, "12");
    EXPECT_EQ(Window().NoiseEntryOk, 0);
    Backspace();  // undone
    EXPECT_EQ(box_, "12");
    EXPECT_EQ(Window().NoiseEntryOk, 1);

    Type('.');
    SetBar(13);  // the bar sets the level first, and the box shows it
    EXPECT_EQ(box_, "13");
    EXPECT_EQ(Window().NoiseLevel, 13);
    EXPECT_EQ(Window().NoiseEntryOk, 1);
}

TEST_F(NoiseEntry, EnterAppliesNoiseAndLeavesTheBoxAlone) {
    Type("20");
    Type('\r');
    EXPECT_EQ(noiseApplied_, 1);
    EXPECT_EQ(box_, "20");
    EXPECT_EQ(Window().NoiseLevel, 20);
}

TEST_F(NoiseEntry, PastedTextThatIsNoLevelIsReplacedByTheLastOne) {
    Type("9");
    for (const char* pasted : {"abc", "-1", "1.5", "100"}) {
        SetBox(pasted);
        EXPECT_EQ(box_, "9") << pasted;
        EXPECT_EQ(Window().NoiseLevel, 9) << pasted;
    }
}

// A memory opened after a refused key: the entry takes input again, and the controls show the
// memory's level through their Change events.
TEST_F(NoiseEntry, AfterTheRecordsAreReplacedTheEntryTakesInputAgain) {
    Type("12");
    Type('a');
    ASSERT_EQ(Window().NoiseEntryOk, 0);
    SetNoiseLevel(Window(), 33);  // as a memory sets it
    ResumeNoiseEntry(Window());
    SetBar(Window().NoiseLevel);
    SetBox("33");
    EXPECT_EQ(box_, "33");
    EXPECT_EQ(bar_, 33);
    EXPECT_EQ(Window().NoiseLevel, 33);
    ASSERT_EQ(NoiseKeyOf(8), NoiseKey::Accept);
    Backspace();
    EXPECT_EQ(box_, "3");
    EXPECT_EQ(Window().NoiseLevel, 3);
}

TEST_F(NoiseEntry, TheKeyFilter) {
    for (int code = 0; code < 128; ++code) {
        const NoiseKey expected = (code >= '0' && code <= '9') || code == 8 ? NoiseKey::Accept
                                  : code == 13                              ? NoiseKey::ApplyNoise
                                                                            : NoiseKey::Refuse;
        EXPECT_EQ(NoiseKeyOf(code), expected) << code;
    }
}

}  // namespace
}  // namespace mnemora::session

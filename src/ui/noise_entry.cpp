// The noise-level entry of the main window: the noise box Text3, its scroll bar VScroll1 and
// the key filter, whose steps are the session's (session/noise_entry.h). The two controls set
// each other; a set raises a nested Change only when it alters the text or the value, so the
// chains end after at most three handlers.
#include <QString>

#include "session/noise_entry.h"
#include "ui/classic_controls.h"
#include "ui/frm_main.h"

namespace mnemora::ui {

void frmMain::Text3_KeyPress(int code) {
    switch (session::NoiseKeyOf(code)) {
        case session::NoiseKey::Accept:
            return;
        case session::NoiseKey::ApplyNoise:
            Command5_Click();
            return;
        case session::NoiseKey::Refuse:
            messages_(QString::fromUtf8(session::NotANumberText));
            session::NoiseKeyRefused(main_);
            return;
    }
}

session::NoiseEntryView frmMain::NoiseView() {
    return {[this](int value) { VScroll1->SetValue(value); },
            [this](const std::string& text) { Text3->setText(QString::fromStdString(text)); }};
}

void frmMain::Text3_Change() {
    session::NoiseBoxChanged(main_, Text3->text().toStdString(), NoiseView());
}

void frmMain::VScroll1_Change() {
    session::NoiseBarChanged(main_, VScroll1->Value(), NoiseView());
}

}  // namespace mnemora::ui

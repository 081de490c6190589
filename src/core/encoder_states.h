#pragma once

#include "core/state_record.h"

#include <QString>

// The five state texts of a webcam's encoder with their display colours, in the order
// the encoder hands them out (GetStates). Every text is "-" and every colour white until
// the encoder is initialised. Plain data.
struct EncoderStates {
    QString EncoderState = QStringLiteral("-");
    QString AudioState = QStringLiteral("-");
    QString VideoState = QStringLiteral("-");
    QString ProfilState = QStringLiteral("-");
    QString DateiState = QStringLiteral("-");
    StateColour EncoderColor = state_colour::kNone;
    StateColour AudioColor = state_colour::kNone;
    StateColour VideoColor = state_colour::kNone;
    StateColour ProfilColor = state_colour::kNone;
    StateColour DateiColor = state_colour::kNone;
};

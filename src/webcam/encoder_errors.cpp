/*
 * Maps the engine's numeric run and source states to the text and colour of a state field, and an
 * error code to the name and message the encoder shows. Each function is a stateless lookup, and a
 * number outside the known ones falls to a red default.
 */
#include "webcam/encoder_errors.h"

#include "platform/media/media_codes.h"

namespace sc = state_colour;

RunStateText run_state_text(int state) {
    switch (state) {
    case 1:
        return {QStringLiteral("STARTING"), sc::kTransition};
    case 2:
        return {QStringLiteral("RUNNING"), sc::kGood};
    case 3:
        return {QStringLiteral("PAUSED"), sc::kNone};
    case 4:
        return {QStringLiteral("STOPPING"), sc::kTransition};
    case 5:
        return {QStringLiteral("STOPPED"), sc::kNone};
    case 6:
        return {QStringLiteral("END_PREPROCESS"), sc::kGood};
    case 7:
        return {QStringLiteral("PAUSING"), sc::kTransition};
    default:
        return {QStringLiteral("undefined"), sc::kBad};
    }
}

RunStateText source_state_text(int state) {
    switch (state) {
    case 1:
        return {QStringLiteral("SOURCE_START"), sc::kGood};
    case 2:
        return {QStringLiteral("SOURCE_STOP"), sc::kNone};
    case 3:
        return {QStringLiteral("PREPARE"), sc::kTransition};
    case 4:
        return {QStringLiteral("UNPREPARE"), sc::kTransition};
    default:
        return {QStringLiteral("-"), sc::kBad};
    }
}

EncoderError encoder_error(quint32 code) {
    // A code outside the fixed table gets the name "ERROR" and an empty message; onError in the
    // session sees the empty message and builds its own from the language text and the engine's
    // words.
    if (!media::isFixedError(code)) return {QStringLiteral("ERROR"), QString()};
    return {media::errorName(code), media::errorDescription(code)};
}

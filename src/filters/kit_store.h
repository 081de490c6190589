#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <memory>
#include <optional>

namespace media {
class FrameFilter;
}

// The values of the filter kit: what configures the text overlay, image grabber and motion
// detection filters of each webcam, under the kit's keys and value names
// ("SOFTWARE\MontiVision\TextOverlayWME1\Settings" and its sub-keys such as
// "…\Settings\BackgroundColor").
//
// The store is the INI file kit.ini in the settings folder ($XDG_CONFIG_HOME/tavi/): one
// section per key, named by the key, every value a text. Each write replaces the file
// atomically (a temporary file in the folder, then a rename), mode 0600. The file is written
// anew from the filter settings at every start and before every encoder start, so a file lost
// in a crash costs nothing: the store does not wait for the disk.
//
// The filters run inside the media engine, which reads no files of ours. A webcam's
// Filter_Class therefore binds each filter it attaches to that filter's key
// (bind_kit_filter): from then on every value written under the key or a sub-key is passed to
// the filter at once (FrameFilter::configure, the sub-key in the value name:
// "BackgroundColor\Blue"), so text, colours, quality and sensitivity change while the stream
// runs. The values a filter sets itself ("Trigger" back to 0, "Record") are taken from the
// filter (FrameFilter::outputs) into the store whenever a value under its key is read or
// written, so read_kit_value answers with the filter's own state.
//
// GUI thread only.

// Writes one value under a key. Numbers (16 or 32 bit) are stored as decimal text, texts as
// they are, flags as "1" or "0"; a value of any other type is not stored. A file that cannot
// be written gives the Debug line "Can't write to registry."; the value still reaches a bound
// filter. Returns 0 when stored, an error number otherwise; it never fails otherwise.
int write_kit_value(const QString& key, const QString& valueName, const QVariant& value);

// The numeric value of a stored value (its leading number; a text that is no number gives
// 0); def (a number or a text) when the key or value is missing. Never fails.
qint32 read_kit_value(const QString& key, const QString& valueName, const QVariant& def);

// The stored text itself; nothing when missing.
std::optional<QString> kit_value_text(const QString& key, const QString& valueName);

// Connects a running filter with its key (replacing an earlier filter of that key) and hands
// it every value stored under the key and its sub-keys.
void bind_kit_filter(const QString& key, std::shared_ptr<media::FrameFilter> filter);
// Disconnects the filter of a key (it keeps its values).
void unbind_kit_filter(const QString& key);
// The filter bound to a key, nullptr when none.
std::shared_ptr<media::FrameFilter> kit_filter(const QString& key);

// Where the store lives.
QString kit_store_path();
// Forgets the store's contents and bindings, so the next use reads the file again (tests,
// a changed settings folder).
void reset_kit_store();

/*
 * Holds the navigation bar's bands and items in vectors of unique_ptr, so each collection owns its
 * entries. Callers get raw pointers that stay valid until that entry is removed. Lookups go by
 * 1-based index or by a non-empty key, and add refuses a key already present. cOutBar adds through
 * these collections and announces each successful change by signal.
 */
#include "controls/outbar_model.h"

#include "core/logs.h"

namespace {

template <typename T> T* find_by_index(const std::vector<std::unique_ptr<T>>& list, int index) {
    // Index 1 maps to element 0; 0, negatives and values past the end return null.
    if (index < 1 || index > static_cast<int>(list.size())) return nullptr;
    return list[static_cast<size_t>(index - 1)].get();
}

template <typename T>
T* find_by_key(const std::vector<std::unique_ptr<T>>& list, const QString& key) {
    // An empty key never matches, so entries without a key cannot be found by key.
    if (key.isEmpty()) return nullptr;
    for (const auto& entry : list)
        if (entry->Key == key) return entry.get();
    return nullptr;
}

template <typename T> bool remove_at(std::vector<std::unique_ptr<T>>& list, int index) {
    if (index < 1 || index > static_cast<int>(list.size())) return false;
    list.erase(list.begin() + (index - 1));
    return true;
}

template <typename T> bool remove_key(std::vector<std::unique_ptr<T>>& list, const QString& key) {
    for (size_t i = 0; i < list.size(); ++i)
        if (!key.isEmpty() && list[i]->Key == key) {
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
            return true;
        }
    return false;
}

} // namespace

cItem* cItems::add(const QString& Text, int IconIndex, cBand* band, const QString& key) {
    // An empty key passes this check, so any number of entries may go without a key.
    if (find_by_key(items_, key)) {
        log_error(QStringLiteral("CItems / add"),
                  QStringLiteral("Key is not unique in collection: %1").arg(key));
        return nullptr;
    }
    auto item = std::make_unique<cItem>();
    item->Text = Text;
    item->IconIndex = IconIndex;
    item->Key = key;
    item->Band = band;
    items_.push_back(std::move(item));
    // The returned pointer stays owned by items_ and dangles once that item is removed.
    return items_.back().get();
}

cItem* cItems::Item(int index) const {
    return find_by_index(items_, index);
}

cItem* cItems::Item(const QString& key) const {
    return find_by_key(items_, key);
}

bool cItems::remove(int index) {
    return remove_at(items_, index);
}

bool cItems::remove(const QString& key) {
    return remove_key(items_, key);
}

cBand* cBands::add(cOutBar* outbar, const QString& ButtonText, const QString& key) {
    if (find_by_key(bands_, key)) {
        log_error(QStringLiteral("CBands / add"),
                  QStringLiteral("Key is not unique in collection: %1").arg(key));
        return nullptr;
    }
    auto band = std::make_unique<cBand>();
    band->ButtonText = ButtonText;
    band->Key = key;
    band->Outbar = outbar;
    bands_.push_back(std::move(band));
    return bands_.back().get();
}

cBand* cBands::Item(int index) const {
    return find_by_index(bands_, index);
}

cBand* cBands::Item(const QString& key) const {
    return find_by_key(bands_, key);
}

bool cBands::remove(int index) {
    return remove_at(bands_, index);
}

bool cBands::remove(const QString& key) {
    return remove_key(bands_, key);
}

int cBands::indexOf(const cBand* band) const {
    // Compares addresses only, so the result is 0 for a band from another collection.
    for (size_t i = 0; i < bands_.size(); ++i)
        if (bands_[i].get() == band) return static_cast<int>(i) + 1;
    return 0;
}

cBand* cOutBar::AddBand(const QString& ButtonText, const QString& key) {
    cBand* band = bands_.add(this, ButtonText, key);
    if (!band) return nullptr;
    // bandsChanged is emitted before the first band opens, so listeners see the new band before
    // bandIndexChanged.
    emit bandsChanged();
    // Opens band 1 only when nothing was open; later bands leave the open band alone.
    if (bandIndex_ == 0) setBandIndex(1);
    return band;
}

cItem* cOutBar::AddItem(cBand* band, const QString& Text, int IconIndex, const QString& Tooltip,
                        const QString& key) {
    if (!band) return nullptr;
    cItem* item = band->Items().add(Text, IconIndex, band, key);
    if (!item) return nullptr;
    // add takes no tooltip, so it is set on the item afterwards, before the change is announced.
    item->Tooltip = Tooltip;
    emit bandsChanged();
    return item;
}

void cOutBar::setBandIndex(int index) {
    if (index < 1 || index > bands_.count()) return;
    // The index is not compared with the current one, so opening the open band again emits
    // bandIndexChanged again.
    bandIndex_ = index;
    emit bandIndexChanged(index);
}

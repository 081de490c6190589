/*
 * Switches an item view to whole-row selection and ignores a null view.
 */
#include "core/ui/list_helpers.h"

#include <QAbstractItemView>

void set_fullrow_select(QAbstractItemView* list) {
    if (list) list->setSelectionBehavior(QAbstractItemView::SelectRows);
}

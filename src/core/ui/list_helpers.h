#pragma once

class QAbstractItemView;

// Makes a list or table view select whole rows.
void set_fullrow_select(QAbstractItemView* list);

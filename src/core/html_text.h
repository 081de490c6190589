#pragma once

#include <QString>

// Text made safe to stand in a page, as element content or in a quoted attribute:
// & < > " ' become character references; everything else stays as it is.
QString html_escape(const QString& text);

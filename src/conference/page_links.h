#pragma once

#include <QString>

// What a click on a link of the conference page does in the conference window.
//
// Browsers do not play the stream format, so a stream address of the page (the own or
// the partner's) goes to the desktop's media player: it is written into a one-line
// playlist, which the desktop opens with its player. Any other plain web address opens in
// the operator's browser; everything else (files, scripts, other schemes) is ignored.

enum class PageLink { MediaPlayer, Browser, Ignore };

struct PageLinkTarget {
    PageLink action = PageLink::Ignore;
    QString address; // what to open: the stream address as entered, or the web address
};

// clicked: the link's address as the view reports it (it may differ in case or encoding
// from the text in the page, and a browser gives an address without a path the path "/");
// own and partner: the two stream addresses the page was generated with.
PageLinkTarget page_link_action(const QString& clicked, const QString& own, const QString& partner);

// Writes "<folder>/<name>.m3u" holding the stream address and returns its path. "" when the
// address is not a plain stream address (is_stream_url) or the file cannot be written;
// error then says why.
QString write_stream_playlist(const QString& folder, const QString& name, const QString& address,
                              QString* error = nullptr);

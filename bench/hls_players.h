#pragma once

// Simulated HLS players against a stream server on loopback (hls_players.cpp).

struct HlsPlayersResult {
    int players = 0;
    int fetchedAny = 0; // players that got a segment
    int withErrors = 0; // players that got an answer other than 200
    long errors = 0;
    long segmentsMin = 0; // segments of the player with the fewest
    double segmentsAvg = 0;
    long long bytes = 0;
};

// COUNT players poll http://127.0.0.1:PORT/live.m3u8 for SECONDS and fetch its segments.
HlsPlayersResult runHlsPlayers(int port, int count, double seconds);

#pragma once

// Many viewers need many sockets: raises the soft limit of open descriptors to the hard
// limit, at most to 65536 (programs started by us inherit it, and some close every
// descriptor up to the limit). Call once at program start; failures leave the limit as it
// was.
void raise_descriptor_limit();

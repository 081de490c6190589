/*
 * Holds the process-wide SiteTransfer, created on first use with empty functions.
 */
#include "publish/site_transfer.h"

SiteTransfer& site_transfer() {
    static SiteTransfer transfer;
    return transfer;
}

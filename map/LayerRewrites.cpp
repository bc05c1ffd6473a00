/*
 * Gives the one program-wide notifier, made on first use and kept until the program ends.
 */
#include "map/LayerRewrites.h"

LayerRewrites& LayerRewrites::instance()
{
    static LayerRewrites notifier;
    return notifier;
}

// The default implementation orders that the decoder and encoder factories
// install. Each call builds a new table from the format configuration
// constants as they are at that moment.
#ifndef ZELTRA_SRC_DEFAULTS_DEFAULTORDERS_H
#define ZELTRA_SRC_DEFAULTS_DEFAULTORDERS_H

#include <proc/PolicyTypes.h>

namespace Zeltra {
namespace Proc {

OrderTable BuildDecoderDefaultOrders();
OrderTable BuildEncoderDefaultOrders();

}  // namespace Proc
}  // namespace Zeltra

#endif  // ZELTRA_SRC_DEFAULTS_DEFAULTORDERS_H

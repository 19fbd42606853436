// Out-of-line destructors give each host interface one home for its vtable
// and type information, so that both are shared across library boundaries.
#include <core/IDataInput.h>
#include <core/IDataOutput.h>
#include <core/IRefCountable.h>

namespace Zeltra {

IRefCountable::~IRefCountable() = default;

namespace Core {

IDataInput::~IDataInput() = default;
IDataOutput::~IDataOutput() = default;

}  // namespace Core
}  // namespace Zeltra

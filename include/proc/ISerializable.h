/// \class Zeltra::ISerializable
/// ISerializable: an object that can write its persisted form to a host stream.
#ifndef ZELTRA_PROC_ISERIALIZABLE_H
#define ZELTRA_PROC_ISERIALIZABLE_H

#include <boost/intrusive_ptr.hpp>

#include <core/IDataOutput.h>
#include <proc/Export.h>

namespace Zeltra {

class ZELTRA_POLICY_API ISerializable {
 public:
  virtual ~ISerializable();

  /// Writes the object to `output`. What a failed write leaves in the stream
  /// is up to the stream.
  virtual void Serialize(boost::intrusive_ptr<Core::IDataOutput> output) const = 0;
};

}  // namespace Zeltra

#endif  // ZELTRA_PROC_ISERIALIZABLE_H

// DecoderWorker: the decoder inside a worker process (WorkerZygote), which
// does what the host asks over its socket (WorkerProtocol): opens one
// decoder, decodes the packets sent, and hands each frame back in a buffer
// of its frame pool, memfd mappings that the host maps too. The planes are
// copied once, from the decoder's frame into the pool; the host reads them
// where they are. FFmpeg's error-level log lines go to the host as they
// come, so that its report counts them.
//
//   _exit(RunDecoderWorker(socket));
#ifndef ZELTRA_MEDIA_HOST_DECODERWORKER_H
#define ZELTRA_MEDIA_HOST_DECODERWORKER_H

namespace Zeltra {
namespace MediaHost {

// Serves the host on `socket` until it asks to close or goes away; the
// process's exit status.
int RunDecoderWorker(int socket);

}  // namespace MediaHost
}  // namespace Zeltra

#endif  // ZELTRA_MEDIA_HOST_DECODERWORKER_H

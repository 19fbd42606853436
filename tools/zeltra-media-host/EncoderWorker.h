// EncoderWorker: the encoder inside a worker process (WorkerZygote), which
// does what the host asks over its socket (EncoderProtocol): opens one
// encoder, encodes the frames sent, their planes read where the host put
// them, in the host's frame buffers that the worker maps, and sends back
// every packet the encoder gives. A buffer the encoder keeps (its
// look-ahead) is the host's again once the encoder lets it go; while the
// encoder keeps half the buffers, a frame is copied out of its buffer so
// that the host never runs out of them. FFmpeg's error-level log lines go
// to the host as they come, so that its report counts them.
//
//   _exit(RunEncoderWorker(socket));
#ifndef ZELTRA_MEDIA_HOST_ENCODERWORKER_H
#define ZELTRA_MEDIA_HOST_ENCODERWORKER_H

namespace Zeltra {
namespace MediaHost {

// Serves the host on `socket` until it asks to close or goes away; the
// process's exit status.
int RunEncoderWorker(int socket);

}  // namespace MediaHost
}  // namespace Zeltra

#endif  // ZELTRA_MEDIA_HOST_ENCODERWORKER_H

// The naming rule of the codec table on codecs described here, not found on
// this machine: whatever libavcodec this host is built against, a codec with
// a given name, wrapper and capabilities gets the same implementation name.
#include <string>

#include <gtest/gtest.h>

#include "CodecTable.h"

namespace Zeltra {
namespace MediaHost {
namespace {

struct NameCase {
  CodecKind m_kind;
  const char* m_name;     // AVCodec::name
  AVCodecID m_id;         // AVCodec::id
  const char* m_wrapper;  // AVCodec::wrapper_name, null for FFmpeg's own codecs
  bool m_hardware;        // AV_CODEC_CAP_HARDWARE
  const char* m_expected;
};

constexpr CodecKind kDecoder = CodecKind::kDecoder;
constexpr CodecKind kEncoder = CodecKind::kEncoder;

const NameCase kTestCases[] = {
    // The library's own names.
    {kDecoder, "h264_cuvid", AV_CODEC_ID_H264, "cuvid", true, "decoder.cuda.h264"},
    {kDecoder, "mpeg2_cuvid", AV_CODEC_ID_MPEG2VIDEO, "cuvid", true, "decoder.cuda.mpeg2"},
    {kDecoder, "vc1_cuvid", AV_CODEC_ID_VC1, "cuvid", true, "decoder.cuda.vc1"},
    {kEncoder, "libx264", AV_CODEC_ID_H264, "libx264", false, "encoder.ffmpeg"},
    {kEncoder, "h264_nvenc", AV_CODEC_ID_H264, "nvenc", true, "encoder.nvenc.h264"},
    // A name of the library's used as the other kind follows the general rule.
    {kDecoder, "libx264", AV_CODEC_ID_H264, "libx264", false, "decoder.libx264.h264"},
    {kEncoder, "h264_cuvid", AV_CODEC_ID_H264, "cuvid", true, "encoder.cuda.h264"},
    // FFmpeg's native codecs, whatever the codec.
    {kDecoder, "h264", AV_CODEC_ID_H264, nullptr, false, "decoder.ffmpeg"},
    {kDecoder, "mpegvideo", AV_CODEC_ID_MPEG2VIDEO, nullptr, false, "decoder.ffmpeg"},
    {kDecoder, "vp9", AV_CODEC_ID_VP9, nullptr, false, "decoder.ffmpeg"},
    {kEncoder, "mpeg2video", AV_CODEC_ID_MPEG2VIDEO, nullptr, false, "encoder.ffmpeg"},
    {kEncoder, "mpeg4", AV_CODEC_ID_MPEG4, nullptr, false, "encoder.ffmpeg"},
    // Wrappers: KIND.FAMILY.CODEC_ID, the codec id being libavcodec's name.
    {kDecoder, "libdav1d", AV_CODEC_ID_AV1, "libdav1d", false, "decoder.libdav1d.av1"},
    {kDecoder, "libvpx-vp9", AV_CODEC_ID_VP9, "libvpx", false, "decoder.libvpx.vp9"},
    {kEncoder, "libaom-av1", AV_CODEC_ID_AV1, "libaom", false, "encoder.libaom.av1"},
    {kDecoder, "wmv3_cuvid", AV_CODEC_ID_WMV3, "cuvid", true, "decoder.cuda.wmv3"},
    {kDecoder, "hevc_cuvid", AV_CODEC_ID_HEVC, "cuvid", true, "decoder.cuda.hevc"},
    {kDecoder, "h264_qsv", AV_CODEC_ID_H264, "qsv", true, "decoder.qsv.h264"},
    {kEncoder, "mpeg2_vaapi", AV_CODEC_ID_MPEG2VIDEO, "vaapi", true, "encoder.vaapi.mpeg2video"},
    {kDecoder, "mpeg1_v4l2m2m", AV_CODEC_ID_MPEG1VIDEO, "v4l2m2m", true,
     "decoder.v4l2m2m.mpeg1video"},
    {kEncoder, "hevc_nvenc", AV_CODEC_ID_HEVC, "nvenc", true, "encoder.nvenc.hevc"},
    // Hardware codecs that name no wrapper: the table's family, else the end
    // of the codec's name.
    {kEncoder, "h264_omx", AV_CODEC_ID_H264, nullptr, true, "encoder.omx.h264"},
    {kEncoder, "h264_mediacodec", AV_CODEC_ID_H264, nullptr, true, "encoder.mediacodec.h264"},
    {kDecoder, "rawhw", AV_CODEC_ID_HEVC, nullptr, true, "decoder.rawhw.hevc"},
};

TEST(ImplementationName, FollowsTheNamingRule) {
  for (const NameCase& test : kTestCases) {
    AVCodec codec{};
    codec.name = test.m_name;
    codec.type = AVMEDIA_TYPE_VIDEO;
    codec.id = test.m_id;
    codec.wrapper_name = test.m_wrapper;
    codec.capabilities = test.m_hardware ? AV_CODEC_CAP_HARDWARE : 0;
    EXPECT_EQ(ImplementationName(test.m_kind, codec), test.m_expected)
        << KindName(test.m_kind) << " " << test.m_name;
  }
}

}  // namespace
}  // namespace MediaHost
}  // namespace Zeltra

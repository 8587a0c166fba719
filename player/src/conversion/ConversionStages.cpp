/*
 * Runs a conversion as three stages linked by two bounded queues. ReadStage, on one thread, fills
 * decoded_. UnwrapStage, on a second thread, maps each picture to the panorama, retouches it and
 * fills finished_. WriteStage, on the calling thread, hands pictures to the sink and the encoder
 * and writes audio. RunState carries the first failure and the stop to all three. Run starts the
 * threads only after the source (and, when writing, the output) is open, and builds the result
 * from the state once all three have ended.
 */
#include "Conversion.h"
#include "RowHelper.h"
#include "playcore/MultiMovie.h"
#include "player/PictureRetouch.h"

#include <algorithm>
#include <optional>
#include <thread>

namespace player::conversion {

// Writing happens only with an output path; without one the run only feeds the picture sink. Both
// queues hold kQueuedPictures items, and the state gets both queues so that a stop can abort them.
Conversion::Conversion(const ConvertRequest& r)
    : req_(r), writing_(!r.outputPath.empty()), decoded_(kQueuedPictures),
      finished_(kQueuedPictures), state_(r.cancel, r.cancelled, r.stop, &decoded_, &finished_) {}

Conversion::~Conversion() {
    sws_freeContext(sws_);
    // Buffers still held by a picture return to the pool and are freed then.
    av_buffer_pool_uninit(&panoramas_);
    if (mux_ != nullptr) {
        mux_->pb = nullptr; // the scratch file owns it
        avformat_free_context(mux_);
    }
}

ConvertResult Conversion::Run() {
    const Clock::time_point start = Clock::now();
    ConvertResult result;
    std::string why;
    // The output is opened only when writing, and only after the source, because it needs the
    // video stream and the full-range flag set by OpenSource.
    if (!OpenSource(&why) || (writing_ && !OpenOutput(&why))) {
        result.error = why;
        result.stats = stats_;
        return result;
    }
    overlay_.Prepare(req_.sourcePath, req_.overlay, req_.overlayAtlas);
    std::thread reader([this] { ReadStage(); });
    std::thread unwrapper([this] { UnwrapStage(); });
    WriteStage();
    // WriteStage may return early on a failure or at the end marker. Stopping here releases a
    // reader or unwrapper still blocked on a queue, so the joins can finish.
    state_.Stop();
    reader.join();
    unwrapper.join();
    stats_.decodeSec = Seconds(decodeBusy_);
    stats_.unwrapSec = Seconds(unwrapBusy_);
    stats_.unwrapCpuSec = unwrapCpu_;
    stats_.encodeSec = Seconds(encodeBusy_);
    result.stats = stats_;
    // Failure takes precedence over cancellation, and cancellation over an incomplete run. Only a
    // complete run that writes moves the header to the front of the final file.
    if (state_.Failed()) {
        result.error = state_.error();
    } else if (state_.Cancelled()) {
        result.status = ConvertStatus::Cancelled;
    } else if (!complete_) {
        result.error = "the conversion stopped before the end of the movie";
    } else if (writing_) {
        const Clock::time_point moveStart = Clock::now();
        // The final output is written from the scratch file here; that time is recorded separately
        // in finishSec.
        if (!playcore::MoveHeaderToFront(scratch_.path(), req_.outputPath, &why)) {
            result.error = why;
        } else {
            result.status = ConvertStatus::Success;
        }
        stats_.finishSec = Seconds(Clock::now() - moveStart);
    } else {
        result.status = ConvertStatus::Success;
    }
    stats_.wallSec = Seconds(Clock::now() - start);
    result.stats = stats_;
    return result;
}

void Conversion::Retouch(const YuvPicture& out, int32_t frame) {
    // Drawn first, so a region over it hides it as it hides the picture.
    overlay_.Draw(out, frame, kConvertBandRows, bt709_, fullRange_);
    // Live regions are read again for each picture, so edits made during the run take effect from
    // the next picture.
    std::vector<MaskRect> regions =
        req_.liveRegions != nullptr ? req_.liveRegions->Regions() : req_.regions;
    // Written output has its regions pixelated. The preview only outlines them in red, including
    // the region being dragged.
    if (writing_) {
        for (const MaskRect& r : regions) {
            Pixelate(out, r, kConvertBandRows);
        }
    } else {
        if (req_.liveRegions != nullptr) {
            if (std::optional<MaskRect> d = req_.liveRegions->Dragged()) {
                regions.push_back(*d);
            }
        }
        const YuvColor red = YuvFromRgb(255, 0, 0, bt709_, fullRange_);
        for (const MaskRect& r : regions) {
            FrameRegion(out, r, kPreviewFrameThickness, red);
        }
    }
    // The band rows are filled black last, covering anything drawn into them.
    FillBand(out, kConvertBandRows, YuvFromRgb(0, 0, 0, bt709_, fullRange_));
}

AVFrame* Conversion::NewPanorama() {
    constexpr int kAlign = 64;
    // The pool is created on first use, sized for one aligned planar 4:2:0 panorama plus FFmpeg's
    // input padding. Every panorama has the same size, so one pool serves the whole run.
    if (panoramas_ == nullptr) {
        const int size =
            av_image_get_buffer_size(AV_PIX_FMT_YUV420P, kConvertWidth, kConvertHeight, kAlign);
        panoramas_ = av_buffer_pool_init(size + AV_INPUT_BUFFER_PADDING_SIZE, nullptr);
    }
    AVFrame* out = av_frame_alloc();
    if (out == nullptr || panoramas_ == nullptr ||
        (out->buf[0] = av_buffer_pool_get(panoramas_)) == nullptr) {
        av_frame_free(&out);
        return nullptr;
    }
    out->format = AV_PIX_FMT_YUV420P;
    out->width = kConvertWidth;
    out->height = kConvertHeight;
    // If filling the plane pointers fails, the frame is freed, which leaves out null. Callers then
    // see the same null as for an allocation failure.
    if (av_image_fill_arrays(out->data, out->linesize, out->buf[0]->data, AV_PIX_FMT_YUV420P,
                             kConvertWidth, kConvertHeight, kAlign) < 0) {
        av_frame_free(&out);
    }
    return out;
}

// Unwrap and retouch every picture; packets pass through.
void Conversion::UnwrapStage() {
    const WakeOthersOnStop wake{state_};
    RowHelper helper;
    const double cpuStart = ThreadCpuSeconds();
    // Records the thread's CPU time plus the row helper's into unwrapCpu_ on every way out of the
    // stage.
    struct CpuNote {
        RowHelper& helper;
        double start;
        double* out;
        ~CpuNote() { *out = ThreadCpuSeconds() - start + helper.cpuSeconds(); }
    } note{helper, cpuStart, &unwrapCpu_};
    StageItem item;
    while (!state_.Stopped() && decoded_.Pop(&item)) {
        // Items without a picture (audio packets and the end marker) pass straight through. After
        // forwarding the end marker the stage ends.
        if (item.frame == nullptr) {
            const bool end = item.end;
            if (!finished_.Push(std::move(item)) || end) {
                return;
            }
            continue;
        }
        const Clock::time_point busy = Clock::now();
        AVFrame* source = Planar(item.frame);
        if (source == nullptr) {
            state_.Fail("cannot convert a picture of " + req_.sourcePath);
            return;
        }
        // The map depends on the source size and both strides. It is rebuilt only when one of them
        // changes, for example when frames start arriving from Planar instead of the decoder.
        if (!map_.Matches(source->width, source->height, source->linesize[0],
                          source->linesize[1])) {
            map_.Build(source->width, source->height, source->linesize[0], source->linesize[1],
                       kConvertWidth, kConvertHeight, kConvertBandRows);
        }
        AVFrame* out = NewPanorama();
        if (out == nullptr) {
            if (source != item.frame) {
                av_frame_free(&source);
            }
            state_.Fail("out of memory");
            return;
        }
        av_frame_copy_props(out, item.frame);
        // The best-effort timestamp is preferred because a decoded frame may have no pts.
        out->pts = item.frame->best_effort_timestamp != AV_NOPTS_VALUE
                       ? item.frame->best_effort_timestamp
                       : item.frame->pts;
        const YuvPicture picture = ViewOf(out);
        const YuvPicture from = ViewOf(source);
        const std::function<void(int, int)> rows = [&](int begin, int end) {
            map_.Apply(from, picture, begin, end);
        };
        // The helper receives the band rows and the picture height, and calls rows with the begin
        // and end rows to map.
        helper.Run(rows, kConvertBandRows, kConvertHeight);
        // unwrapped_ counts pictures in output order; it is the frame index the overlay uses to
        // pick its sensor samples.
        Retouch(picture, unwrapped_++);
        if (source != item.frame) {
            av_frame_free(&source);
        }
        // The item drops the decoded picture here, before it carries the panorama on.
        item.Reset();
        item.frame = out;
        unwrapBusy_ += Clock::now() - busy;
        if (!finished_.Push(std::move(item))) {
            return;
        }
    }
}

void Conversion::ReportProgress(int written) {
    if (!req_.progress) {
        return;
    }
    // Progress starts at progressBase percent of the total and rises to the total as pictures are
    // written. With 1000 frames and a base of 40, g is 400, and 500 written pictures report 400 +
    // 600 * 500 / 1000 = 700. written is capped at the total, and the product is computed in 64
    // bits.
    const int f = frameTotal_;
    const int g =
        static_cast<int>(static_cast<float>(req_.progressBase) * static_cast<float>(f) / 100.0f);
    const int k = std::min(written, f);
    req_.progress(g + static_cast<int>(static_cast<int64_t>(f - g) * k / f), f);
}

void Conversion::Pace(const AVFrame* frame) {
    const AVStream* vs = input_.ctx->streams[video_];
    if (frame->pts == AV_NOPTS_VALUE) {
        return;
    }
    // The first timed picture anchors the clock. Each later picture waits until its pts offset has
    // passed in real time; for example, 3003 ticks at 1/90000 s is about 33 ms after the first.
    if (!paceStarted_) {
        paceStarted_ = true;
        paceStart_ = Clock::now();
        pacePts_ = frame->pts;
    }
    const double at = static_cast<double>(frame->pts - pacePts_) * av_q2d(vs->time_base);
    const Clock::time_point due =
        paceStart_ + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(at));
    // A failure or a stop ends the wait early.
    state_.WaitUntil(due);
}

void Conversion::WriteStage() {
    StageItem item;
    int written = 0;
    // Progress is reported once before the first picture, so the total is known from the start.
    ReportProgress(0);
    while (!state_.Stopped() && finished_.Pop(&item)) {
        if (item.end) {
            break;
        }
        const Clock::time_point busy = Clock::now();
        if (item.packet != nullptr) {
            // Audio packets are written as they arrive; the interleaving writer orders them
            // against the video.
            if (!WriteSound(item.packet)) {
                return;
            }
            encodeBusy_ += Clock::now() - busy;
            continue;
        }
        AVFrame* frame = item.frame;
        if (req_.pictureSink) {
            if (req_.paced) {
                Pace(frame);
            }
            ConvertedPicture p;
            p.picture = ViewOf(frame);
            p.bt709 = bt709_;
            p.fullRange = fullRange_;
            // Pictures are numbered by the count written so far, starting at 0.
            p.index = written;
            p.timeSec = frame->pts == AV_NOPTS_VALUE
                            ? 0.0
                            : static_cast<double>(frame->pts) *
                                  av_q2d(input_.ctx->streams[video_]->time_base);
            req_.pictureSink(p);
        }
        if (writing_) {
            // Clearing the type carried over from the source lets the encoder choose each
            // picture's type itself.
            frame->pict_type = AV_PICTURE_TYPE_NONE;
            const Clock::time_point encodeStart = Clock::now();
            const int rc = avcodec_send_frame(encoder_.ctx, frame);
            if (rc < 0) {
                state_.Fail("cannot encode the video: " + AvText(rc));
                return;
            }
            if (!DrainEncoder()) {
                return;
            }
            encodeBusy_ += Clock::now() - encodeStart;
        }
        ++written;
        stats_.frames = written;
        ReportProgress(written);
    }
    // Only a run that reached the end marker goes on to finish the file. A stop or an aborted
    // queue leaves the run incomplete.
    if (state_.Stopped() || !item.end) {
        return;
    }
    // An end marker with no picture before it is a failure, not an empty success.
    if (written == 0) {
        state_.Fail(req_.sourcePath + ": no picture could be decoded");
        return;
    }
    if (writing_) {
        const Clock::time_point busy = Clock::now();
        // A null frame drains the encoder, and the remaining packets are written before the
        // trailer.
        avcodec_send_frame(encoder_.ctx, nullptr);
        if (!DrainEncoder()) {
            return;
        }
        const int rc = av_write_trailer(mux_);
        if (rc < 0) {
            state_.Fail(scratch_.writeError().empty() ? "cannot write the output: " + AvText(rc)
                                                      : scratch_.writeError());
            return;
        }
        // Flushing before checking the I/O error catches write failures that the trailer itself
        // did not report.
        avio_flush(mux_->pb);
        if (mux_->pb->error < 0) {
            state_.Fail(scratch_.writeError().empty()
                            ? "cannot write the output: " + AvText(mux_->pb->error)
                            : scratch_.writeError());
            return;
        }
        encodeBusy_ += Clock::now() - busy;
    }
    // complete_ is set only here, so Run treats every other way out as an incomplete run.
    complete_ = true;
}

} // namespace player::conversion

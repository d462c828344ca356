#pragma once
// Why an image could not be had. Cheap to copy (the payload is shared), so
// one failure can be handed to every element that shows the same source.
//
//   ImageCacheError e = ImageCacheError::bad_status("https://x/a.png", 404, "Not Found");
//   e.message();  // "unexpected http status for https://x/a.png: 404, body: Not Found"

#include <cstdint>
#include <memory>
#include <string>

#include <fmt/format.h>

#include "duve/enum_names.h"

namespace duve {

// Client: the HTTP request failed, or an in-memory image did not decode.
#define DUVE_IMAGE_CACHE_ERROR_KIND(X) X(Client) X(Io) X(BadStatus) X(Asset) X(Image) X(Svg)
DUVE_NAMED_ENUM(ImageCacheErrorKind, uint8_t, DUVE_IMAGE_CACHE_ERROR_KIND)

class ImageCacheError {
 public:
  static ImageCacheError client(std::string detail) { return {ImageCacheErrorKind::Client, std::move(detail)}; }
  static ImageCacheError io(std::string detail) { return {ImageCacheErrorKind::Io, std::move(detail)}; }
  static ImageCacheError asset(std::string detail) { return {ImageCacheErrorKind::Asset, std::move(detail)}; }
  static ImageCacheError image(std::string detail) { return {ImageCacheErrorKind::Image, std::move(detail)}; }
  static ImageCacheError svg(std::string detail) { return {ImageCacheErrorKind::Svg, std::move(detail)}; }
  // `body` is the first line of the response body.
  static ImageCacheError bad_status(std::string uri, uint16_t status, std::string body);

  ImageCacheErrorKind kind() const { return payload_->kind; }
  // The inner message (the body line for a bad status).
  const std::string& detail() const { return payload_->detail; }
  const std::string& uri() const { return payload_->uri; }
  uint16_t status() const { return payload_->status; }
  // The text shown and logged: "IO error: ...", "image error: ...", ...
  std::string message() const;

 private:
  struct Payload {
    ImageCacheErrorKind kind;
    std::string detail;
    std::string uri;
    uint16_t status = 0;
  };
  ImageCacheError(ImageCacheErrorKind kind, std::string detail)
      : payload_(std::make_shared<const Payload>(Payload{kind, std::move(detail), {}, 0})) {}
  explicit ImageCacheError(std::shared_ptr<const Payload> payload) : payload_(std::move(payload)) {}

  std::shared_ptr<const Payload> payload_;
};

}  // namespace duve

template <>
struct fmt::formatter<duve::ImageCacheError> : fmt::formatter<std::string_view> {
  auto format(const duve::ImageCacheError& e, fmt::format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(e.message(), ctx);
  }
};

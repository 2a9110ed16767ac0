#pragma once

// The host's answers for failed transfers. The interface never shows them; it shows its own
// dictionary texts.
namespace parlino::host::transfer_texts {

inline constexpr char kDownloadInvalidUrl[] = "Geçersiz dosya bağlantısı.";
inline constexpr char kDownloadScheme[] = "Yalnızca http veya https dosyaları indirilebilir.";
inline constexpr char kDialogFailed[] = "Kaydetme penceresi açılamadı.";
inline constexpr char kClientFailed[] = "Yükleme istemcisi hazırlanamadı.";
inline constexpr char kDownloadFailed[] = "Dosya indirilemedi.";
inline constexpr char kBodyUnreadable[] = "Dosya verisi okunamadı.";
inline constexpr char kDiskWriteFailed[] = "Dosya diske yazılamadı.";

inline constexpr char kUploadInvalidUrl[] = "Geçersiz yükleme bağlantısı.";
inline constexpr char kUploadScheme[] =
    "Yalnızca http veya https yükleme bağlantıları desteklenir.";
inline constexpr char kContentTypeRejected[] = "Dosya türü yükleme isteğine eklenemedi.";
inline constexpr char kStorageUnreachable[] =
    "Dosya depolama servisine güvenli bağlantı kurulamadı.";
inline constexpr char kTooLarge[] = "Dosya boyutu izin verilen sınırı aşıyor.";
inline constexpr char kStorageMissing[] = "Dosya depolama alanı hazır değil.";
// {status} is the numeric HTTP status.
inline constexpr char kUploadFailed[] = "Dosya yüklenemedi ({status}).";

} // namespace parlino::host::transfer_texts

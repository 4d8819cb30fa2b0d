/** Offers a blob as a download through a temporary object link. */
export function offerDownload(blob: Blob, name: string): void {
  const url = URL.createObjectURL(blob)
  try {
    const link = document.createElement('a')
    link.href = url
    link.download = name
    link.rel = 'noopener'
    document.body.appendChild(link)
    link.click()
    link.remove()
  } finally {
    // Released after the click has been handled, so the download can still read it.
    setTimeout(() => URL.revokeObjectURL(url), 0)
  }
}

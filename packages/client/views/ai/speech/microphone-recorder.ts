const PREFERRED_TYPE = 'audio/webm;codecs=opus'
const FALLBACK_TYPE = 'audio/webm'
const BASE64_SLICE = 32768

export interface MicrophoneRecorder {
  /** Asks for the microphone (audio only) and starts a fresh recording. */
  start(): Promise<void>
  /** The recording as one blob of the recording's type; the microphone is released. */
  stop(): Promise<Blob>
}

/** Records the microphone with the device's media recorder. */
export function createMicrophoneRecorder(): MicrophoneRecorder {
  let stream: MediaStream | undefined
  let recorder: MediaRecorder | undefined
  let chunks: Blob[] = []
  const type = typeof MediaRecorder !== 'undefined' && MediaRecorder.isTypeSupported(PREFERRED_TYPE) ? PREFERRED_TYPE : FALLBACK_TYPE

  const release = () => {
    stream?.getTracks().forEach((track) => track.stop())
    stream = undefined
  }

  return {
    async start() {
      chunks = []
      stream = await navigator.mediaDevices.getUserMedia({ audio: true })
      recorder = new MediaRecorder(stream, { mimeType: type })
      recorder.ondataavailable = (event) => {
        if (event.data.size > 0) chunks.push(event.data)
      }
      recorder.start()
    },
    stop() {
      const active = recorder
      const recording = () => new Blob(chunks, { type })
      if (!active || active.state === 'inactive') {
        release()
        return Promise.resolve(recording())
      }
      return new Promise<Blob>((resolve, reject) => {
        active.onstop = () => {
          release()
          resolve(recording())
        }
        active.onerror = () => {
          release()
          reject(new Error('MediaRecorder failed'))
        }
        active.stop()
      })
    },
  }
}

/** The bytes of a blob as Base64, converted a slice at a time so long recordings fit. */
export async function blobToBase64(blob: Blob): Promise<string> {
  const bytes = new Uint8Array(await blob.arrayBuffer())
  let binary = ''
  for (let at = 0; at < bytes.length; at += BASE64_SLICE) {
    binary += String.fromCharCode(...bytes.subarray(at, at + BASE64_SLICE))
  }
  return btoa(binary)
}

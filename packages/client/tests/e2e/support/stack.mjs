import { startFakeOpenAi } from './fake-openai.mjs'
import { startServer } from './korvane-server.mjs'
import { startStaticClient } from './static-client.mjs'

/**
 * The whole stack of an end-to-end run: the real server with a fresh data folder,
 * the built client served on its own origin (allowed by the server) and a fake
 * local model server.
 */
export async function startStack({ serverEnv = {}, model: modelOptions = {} } = {}) {
  const client = await startStaticClient()
  const model = await startFakeOpenAi(modelOptions)
  const server = await startServer({ corsOrigins: [client.origin], env: serverEnv })
  client.pointAt(server.baseUrl)
  return {
    appUrl: client.origin,
    server,
    model,
    async stop() {
      await client.stop()
      await server.stop()
      await model.stop()
    },
  }
}

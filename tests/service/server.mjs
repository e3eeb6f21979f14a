// Command line of the stand-in service: node tests/service/server.mjs --port N [--static DIR]
import { startService } from './index.mjs';

function arg(name) {
  const i = process.argv.indexOf(name);
  return i >= 0 ? process.argv[i + 1] : undefined;
}

const port = Number(arg('--port') ?? process.env.STAND_IN_PORT ?? 18600);
const staticDir = arg('--static');
const service = await startService({ port, staticDir, quiet: false });
console.log(`[stand-in] listening on ${service.url}${staticDir ? ` (interface from ${staticDir})` : ''}`);
const stop = async () => {
  await service.close();
  process.exit(0);
};
process.on('SIGINT', stop);
process.on('SIGTERM', stop);

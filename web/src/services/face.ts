// Face detection: every run of a picture goes in one `face_run` request.
import { SubjectFinderError } from './errors';
import { DETECTORS, VALUES_PER_ANCHOR, decodeRun, mergeFaces, type Face, type FaceRun } from './faceDecode';
import { toModelError } from './modelErrors';
import { answerBytes, asBytes, type Transport } from './transport';

export interface FacePlan {
  runs: FaceRun[];
  tensors: Float32Array;
  width: number;
  height: number;
}

export interface FaceService {
  find(plan: FacePlan, options?: { minFacePercent?: number }): Promise<Face[]>;
  release(): void;
}

function floatsOf(bytes: Uint8Array): Float32Array {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const out = new Float32Array(Math.floor(bytes.byteLength / 4));
  for (let i = 0; i < out.length; i++) out[i] = view.getFloat32(i * 4, true);
  return out;
}

export function createFaceService(t: Transport): FaceService {
  return {
    async find(plan, options = {}) {
      try {
        const answer = answerBytes(
          await t.invokeRaw('face_run', asBytes(plan.tensors), {
            'x-ql-plan': plan.runs.map((r) => r.model).join(','),
          }),
        );
        const expected = plan.runs.reduce((n, r) => n + DETECTORS[r.model].anchors * VALUES_PER_ANCHOR, 0);
        if (answer.byteLength !== expected * 4) {
          throw new SubjectFinderError('failed', 'the face answer does not match the plan');
        }
        const floats = floatsOf(answer);
        const faces: Face[] = [];
        let offset = 0;
        for (const run of plan.runs) {
          const n = DETECTORS[run.model].anchors * VALUES_PER_ANCHOR;
          faces.push(...decodeRun(run, floats.subarray(offset, offset + n)));
          offset += n;
        }
        return mergeFaces(faces, plan.width, plan.height, options.minFacePercent);
      } catch (failure) {
        throw toModelError(failure, SubjectFinderError);
      }
    },
    release() {
      t.invoke('face_release').catch(() => undefined);
    },
  };
}
